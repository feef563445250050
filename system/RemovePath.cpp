#include "system/RemovePath.h"

#include "framework/FileFind.h"

#include <windows.h>

bool IsLink(unsigned long attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

unsigned long RemovePath(const CString& path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
    }
    DWORD error = 0;
    const auto step = [&error](BOOL done) {
        if (!done && error == 0)
            error = GetLastError();
    };
    if (IsLink(attributes)) {
        step((attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(path) : DeleteFileA(path));
        return error;
    }
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        step(DeleteFileA(path));
        return error;
    }
    CFileFind find;
    BOOL more = find.FindFile(path + "\\*");
    while (more) {
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        if (name == "." || name == "..")
            continue;
        const DWORD inner = RemovePath(path + "\\" + name);
        error = error == 0 ? inner : error;
    }
    // The search holds the folder open.
    find.Close();
    step(RemoveDirectoryA(path));
    return error;
}
