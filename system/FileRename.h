#pragma once
// Moves a file that is open into place, or removes it, by its handle: what
// takes the destination's name, or goes, is exactly the file behind the
// handle, however its path was changed meanwhile.

#include "framework/CString.h"

#include <windows.h>

// Renames the file open as file (with DELETE access) to destination on the
// same volume, replacing what stands there. False with the platform's error;
// ERROR_CALL_NOT_IMPLEMENTED where the system cannot rename by handle.
bool RenameOpenFile(HANDLE file, const CString& destination);

// Removes the file or empty folder open as file (with DELETE access) once its
// last handle closes; a link opened as itself goes as the link. False with the
// platform's error; ERROR_CALL_NOT_IMPLEMENTED where the system cannot remove
// by handle.
bool DeleteOpenFile(HANDLE file);
