#pragma once
// Path decisions of the copy engine that need no file system.
//
// Unlike the byte-wise path functions, these step over double-byte characters
// whole: in code page 932 the second byte of a character can be 0x5C, and
// taking it for a separator would put copies under wrong names or outside the
// folder they belong in.

#include "framework/CString.h"

// The platform's path buffers hold 260 bytes with the terminator.
constexpr int kMaxPathBytes = 259;
// The current folder is kept with a trailing backslash in the same buffer.
constexpr int kMaxCurrentFolderBytes = 258;
// A new folder must leave room for a backslash and an 8.3 name.
constexpr int kMaxNewFolderBytes = 247;

// Where a copy is written before it replaces its destination: "~ldr", four hex
// digits of the process id, ".tmp". A name of each launcher's own keeps two
// launchers updating one folder at once from ever moving each other's copies;
// an 8.3 name keeps the temporary path short.
CString CopyTempNameFor(unsigned long processId);
// The search pattern that finds temporary copies of any launcher.
constexpr const char* kCopyTempPattern = "~ldr????.tmp";

// True when the last character of path is a backslash (not a trail byte).
bool EndsInSeparator(const CString& path);

// folder, a backslash unless folder already ends in one, name.
CString JoinName(const CString& folder, const CString& name);

// What follows the last backslash character; a trailing backslash belongs to
// the result. Without an earlier backslash: the whole path.
CString LastComponent(const CString& path);

// The path without one trailing backslash character.
CString WithoutTrailingSeparator(const CString& path);

// True when a folder reached by following relative from some folder F would
// not lie inside F or be F itself: its "." and ".." steps, with "\" or "/"
// between them as the platform reads them, climb above F.
bool LeavesFolder(const CString& relative);

// The name of an entry, compared without regard to ASCII case as the file
// system does, is a temporary copy of this or any other launcher.
bool IsCopyTempName(const CString& name);
