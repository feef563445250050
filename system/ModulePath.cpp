#include "system/ModulePath.h"

#include "system/PathStrings.h"

#include <windows.h>

namespace {

// Reads the executable's path, cut to capacity - 1 bytes; empty on failure.
DWORD ReadModuleFileName(char* buffer, DWORD capacity) {
    const DWORD written = GetModuleFileNameA(nullptr, buffer, capacity);
    if (written == 0)
        buffer[0] = '\0';
    buffer[capacity - 1] = '\0'; // older systems leave a cut path unterminated
    return written;
}

} // namespace

char* GetModuleDirectory(char* buffer, unsigned int size) {
    if (size == 0)
        return buffer;
    ReadModuleFileName(buffer, size);
    CutAtLastBackslash(buffer);
    return buffer;
}

CString GetModulePath() {
    char buffer[MAX_PATH];
    ReadModuleFileName(buffer, MAX_PATH);
    return buffer;
}

bool ModulePathFits() {
    char buffer[MAX_PATH];
    const DWORD written = ReadModuleFileName(buffer, MAX_PATH);
    return written > 0 && written < MAX_PATH;
}
