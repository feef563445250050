#pragma once
// Links, and removing what stands at a path without ever leaving it: each
// folder is held open, without sharing its deletion, while what it holds is
// removed, so it can neither be renamed away nor swapped for a link meanwhile;
// each entry is opened as itself, checked by its handle to be what the
// folder's listing said, and removed by that handle. A junction or a symbolic
// link goes as a link where the system opens one as such; where it follows
// one all the same (Wine), the link stays, and whatever it points to stays.

#include "framework/CString.h"
#include "system/OpenedEntry.h"

// Whether attributes (as GetFileAttributes gives them) are a link's.
bool IsLink(unsigned long attributes);

// Removes path, a file or a folder with all it holds. Returns 0 (also when
// nothing was there), or the system's error of the first step that failed;
// what could be removed is removed all the same.
unsigned long RemovePath(const CString& path);

// What a folder is held open with while it is emptied and removed: it can
// neither be renamed nor replaced while so held.
extern const unsigned long kHeldFolderAccess;
extern const unsigned long kHeldFolderShare;

// Removes all that the folder held as folder (opened with kHeldFolderAccess)
// holds, but its entry named keep (none when null). Returns as RemovePath.
unsigned long EmptyOpenFolder(OpenedEntry& folder, const wchar_t* keep = nullptr);

// Removes the held, empty folder; it goes when folder's handle closes, which
// this does. False with the system's error.
bool RemoveOpenFolder(OpenedEntry& folder);
