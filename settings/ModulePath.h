#pragma once
// The running executable's own path: its folder, and names beside it.

#include "framework/CString.h"

// Fills buffer (capacity size) with the executable's folder, without a
// trailing backslash; empty when the path cannot be read. Returns buffer.
char* GetModuleDirectory(char* buffer, unsigned int size);

// Sets modulePath to the executable's full path and returns its folder, with a
// trailing backslash, followed by name.
CString MakeModulePath(CString& modulePath, const char* name);

// True when the executable's full path fits the 260-byte path buffers whole.
// A longer path would reach the other functions cut, naming another place.
bool ModulePathFits();
