#pragma once
// Names matched and ordered as the platform's folder search matches and a
// local NTFS volume orders them, for listings that come from a package's
// index rather than from the disk. Nothing here touches the file system.

#include "framework/CString.h"

// Whether pattern (the last component of a search) matches name, as the
// search matches long names: "*" any run of characters, "?" one character,
// ASCII letters without regard to case; "*.*" matches every name, and a
// pattern ending in ".*" also matches the name without that extension
// ("readme.*" finds "readme"). Short 8.3 names, which the search also
// matches, are no part of an index and are not made up here.
bool MatchesSearchPattern(const CString& pattern, const CString& name);

// Whether left comes before right in a folder's listing: byte by byte with
// ASCII letters in upper case, a shorter name before a longer one it begins
// (the order of NTFS's upper-case table for the names of a package).
bool ListedBefore(const CString& left, const CString& right);
