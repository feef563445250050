#pragma once
// Decisions of the copy engine that need no file system: the path limits it
// keeps, where a parent step leads, its temporary names and the names the
// launcher keeps for itself.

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
// Where the running launcher's own file is moved aside when a package
// replaces it: as above, with ".old".
CString AsideNameFor(unsigned long processId);
// The search pattern that finds the temporary files of any launcher.
constexpr const char* kCopyTempPattern = "~ldr????.*";

// True when a folder reached by following relative from some folder F would
// not lie inside F or be F itself: its "." and ".." steps, with "\" or "/"
// between them as the platform reads them, climb above F.
bool LeavesFolder(const CString& relative);

// True when a list entry holds a "/" or a "." or ".." step: a signed package
// names its files one way only, the way the publishers' tool writes them.
bool HasRelativeStep(const CString& entry);

// The name of an entry, compared without regard to ASCII case as the file
// system does, is a temporary copy or a launcher moved aside, of this or any
// other launcher.
bool IsCopyTempName(const CString& name);
// Of those, a launcher moved aside.
bool IsAsideName(const CString& name);

// Names beginning with "~ldr." (without regard to ASCII case) are the
// launcher's own, beside the program (its stage folder, among others): no
// package delivers a file or folder of such a name.
bool IsLauncherOwnName(const CString& name);
