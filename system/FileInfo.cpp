/*
 * Answers what stands at a path, how large and how old it is, and whether the path is short
 * enough. ReadFileState and ReadOpenFileState fill the same fields from a path and from a handle,
 * so their results can be compared.
 */
#include "system/FileInfo.h"

#include <windows.h>

bool FullPathFits(const CString& path, int maxBytes) {
    if (path.GetLength() > maxBytes)
        return false;
    char fullPath[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, MAX_PATH, fullPath, nullptr);
    // A full path too long for the buffer makes the call return the size it needs, over MAX_PATH,
    // so any limit up to MAX_PATH refuses it.
    return length > 0 && length <= static_cast<DWORD>(maxBytes);
}

namespace {

unsigned long long Joined(DWORD high, DWORD low) {
    // Widened before the shift, as a DWORD has only 32 bits: high 1 and low 2 give 4294967298.
    return (static_cast<unsigned long long>(high) << 32) | low;
}

} // namespace

bool ReadFileState(const CString& path, FileState& state) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return false;
    state.size = Joined(data.nFileSizeHigh, data.nFileSizeLow);
    state.written = Joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    return true;
}

bool ReadOpenFileState(HANDLE file, FileState& state) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    state.size = Joined(info.nFileSizeHigh, info.nFileSizeLow);
    state.written = Joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    return true;
}

PathKind KindOf(const CString& path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}
