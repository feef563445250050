#pragma once
// Loading a DLL that the launcher needs only sometimes, from the system
// folder alone: never from the launcher's folder, which users and updates
// write to, nor from the current folder.

#include <windows.h>

// The module, or null when it cannot be loaded from the system folder.
HMODULE LoadSystemLibrary(const char* name);
