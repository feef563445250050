#pragma once
// The running executable's own folder: where the launcher updates, where its
// settings file lies and where the main program is started from.

#include "framework/CString.h"

// Fills buffer (capacity size) with the executable's folder, without a
// trailing backslash; empty when the path cannot be read. Returns buffer.
char* GetModuleDirectory(char* buffer, unsigned int size);

// The executable's full path, cut as the 260-byte buffers cut it; empty when
// it cannot be read.
CString GetModulePath();

// True when the executable's full path fits the 260-byte path buffers whole.
// A longer path would reach the other functions cut, naming another place.
bool ModulePathFits();
