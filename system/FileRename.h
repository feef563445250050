#pragma once
// Moves a file that is open into place by its handle: what takes the
// destination's name is exactly the file behind the handle, however its path
// was changed meanwhile.

#include "framework/CString.h"

#include <windows.h>

// Renames the file open as file (with DELETE access) to destination on the
// same volume, replacing what stands there. False with the platform's error;
// ERROR_CALL_NOT_IMPLEMENTED where the system cannot rename by handle.
bool RenameOpenFile(HANDLE file, const CString& destination);
