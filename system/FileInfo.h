#pragma once
// File-system steps shared by the file copy and the tree copy.

#include "framework/CString.h"
#include "system/FileState.h"

#include <windows.h>

// True when path, and the full path the platform makes of it, are at most
// maxBytes long. Wine accepts paths that Windows refuses; checking here keeps
// the two alike and keeps anything from being cut.
bool FullPathFits(const CString& path, int maxBytes);

bool ReadFileState(const CString& path, FileState& state);
// The same of a file open for reading; false as well for a folder.
bool ReadOpenFileState(HANDLE file, FileState& state);

// What stands at path: nothing (or nothing that can be seen), a file, a folder.
enum class PathKind { Missing, File, Folder };
PathKind KindOf(const CString& path);
inline bool IsFolder(const CString& path) {
    return KindOf(path) == PathKind::Folder;
}
