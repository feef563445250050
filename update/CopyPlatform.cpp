#include "update/CopyPlatform.h"

#include <windows.h>

bool FullPathFits(const CString& path, int maxBytes) {
    if (path.GetLength() > maxBytes)
        return false;
    char fullPath[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, MAX_PATH, fullPath, nullptr);
    return length > 0 && length <= static_cast<DWORD>(maxBytes);
}

void ClearReadOnly(const CString& path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
}
