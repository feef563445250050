/*
 * Wraps the Windows calls for path lengths, attributes and file states that copying needs.
 */
#include "update/CopyPlatform.h"

#include <windows.h>

bool FullPathFits(const CString& path, int maxBytes) {
    if (path.GetLength() > maxBytes)
        return false;
    char fullPath[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, MAX_PATH, fullPath, nullptr);
    // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small.
    // Either fails this test as long as maxBytes is below MAX_PATH.
    return length > 0 && length <= static_cast<DWORD>(maxBytes);
}

void ClearReadOnly(const CString& path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

bool ReadFileState(const CString& path, FileState& state) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return false;
    // The high half is widened before the shift, which would otherwise overflow 32 bits.
    state.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    state.written = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool IsUnchangedCopy(const CString& source, const CString& destination) {
    FileState from;
    FileState to;
    // If either file's state cannot be read, the copy does not count as unchanged.
    return ReadFileState(source, from) && ReadFileState(destination, to) && from == to;
}
