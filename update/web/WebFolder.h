#pragma once
// The hidden folder of the launcher's own in the install that web reads use,
// ~ldr.web: the package's settings while they are read, and the downloads
// kept when cut off, until a run completes.

#include "framework/CString.h"

// The folder, with a trailing backslash.
CString WebFolderOf(const CString& launcherFolder);

// Makes folder (trailing backslash) a folder of this launcher's making: a
// link or a file by its name goes first. False when it is none after.
bool MakeOwnFolder(const CString& folder, bool hidden);

// Removes every kept download of the install (one another launcher is
// writing stays) and the folder when nothing else is left in it.
void DropPartialDownloads(const CString& launcherFolder);
