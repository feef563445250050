#pragma once
// Path rules on byte strings in the ANSI code page. The backslash is the only
// separator, found character by character: the second byte of a double-byte
// character (0x5C in many code page 932 characters) is never taken for one.
// Nothing here touches the file system, removes doubled separators or
// resolves "." and "..".

#include "framework/CString.h"

// Splits at the last backslash: folder gets the path through that backslash,
// name what follows. Without a backslash both outputs keep what they held.
void SplitPath(const CString& path, CString& folder, CString& name);

// A non-empty path that does not end in a backslash gets one; empty stays empty.
CString AddTrailingBackslash(const char* path);

// folder, one added backslash unless folder already ends in one, name.
CString JoinPath(const CString& folder, const CString& name);

// What follows the last backslash; a trailing backslash belongs to the
// result. Without an earlier backslash: the whole path.
CString LastPathComponent(const CString& path);

// True when the last character of path is a backslash.
bool EndsInBackslash(const CString& path);

// The path without one trailing backslash.
CString WithoutTrailingBackslash(const CString& path);

// The path with its ASCII letters in lower case (second bytes of double-byte
// characters left alone): paths that the file system takes for one name
// have one folded form.
CString FoldedPath(const CString& path);

// The one comparison of two paths: equal once folded, as the file system
// takes names that differ in ASCII case for one.
bool SamePath(const CString& left, const CString& right);

// When path lies below folder (which ends in a backslash), relative gets the
// rest of path after it and the answer is true; folder itself is not below.
bool RelativePath(const CString& path, const CString& folder, CString& relative);

// Where a path written in a settings file leads from folder: itself when it
// is absolute (it starts with a drive, "X:", or a backslash, as UNC paths
// do), otherwise joined to folder. Empty stays empty.
CString ResolveAgainst(const CString& folder, const CString& path);

// Cuts a zero-terminated path at its last backslash. A backslash at the first
// byte, or none at all, leaves the empty string.
void CutAtLastBackslash(char* path);
