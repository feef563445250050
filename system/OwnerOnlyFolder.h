#pragma once
// Folders for the user who runs the program alone: nobody else may list,
// read or change what they hold, and nothing of the folder above is
// inherited. SYSTEM and the Administrators group keep full access, as they
// have it everywhere anyway.

#include "framework/CString.h"

#include <windows.h>

// A new folder at path: owned by the current user; full access for the user,
// SYSTEM and Administrators, passed on to all it will hold; its access list
// protected from the folder above. False when something stands at path, or
// it cannot be made.
bool CreateOwnerOnlyFolder(const CString& path);

// Whether the folder open as folder (with READ_CONTROL) is one such: owned by
// the current user, SYSTEM or Administrators, and its access list names
// nobody else and holds no entry inherited from above. What the list says
// is judged, not its protection flag alone: an access list that still holds
// only those entries grants nobody else anything.
bool IsOwnerOnlyFolder(HANDLE folder);

// A file moved out of such a folder into another takes the access its new
// folder passes on, in place of the one it brought along, as a file made
// there would. file: open, at its new place. False with the system's error.
bool TakeAccessOfNewFolder(HANDLE file);
