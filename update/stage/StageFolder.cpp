#include "update/stage/StageFolder.h"

#include "system/FileInfo.h"
#include "system/PathStrings.h"

#include <windows.h>

namespace {

constexpr const char kStageFolderName[] = "~ldr.stage\\";
constexpr const char kStagedFilesName[] = "files\\";
constexpr const char kLockName[] = "lock";

bool IsLinkOrFile(DWORD attributes) {
    return !(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void RemoveContents(const CString& folder, const char* kept);

// A link is removed as the link itself: what it leads to is not the stage's.
void RemoveEntry(const CString& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(path);
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveContents(AddTrailingBackslash(path), nullptr);
    RemoveDirectoryA(path);
}

void RemoveContents(const CString& folder, const char* kept) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(folder + "*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const CString name = found.cFileName;
        if (name == "." || name == ".." || (kept != nullptr && lstrcmpiA(name, kept) == 0))
            continue;
        RemoveEntry(folder + name, found.dwFileAttributes);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Asked of the folder's bare path: with a trailing backslash, a file there
// would not be seen.
DWORD AttributesOf(const CString& folder) {
    return GetFileAttributesA(WithoutTrailingBackslash(folder));
}

bool MakeFolder(const CString& folder, bool hidden) {
    const DWORD attributes = AttributesOf(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && IsLinkOrFile(attributes))
        RemoveEntry(WithoutTrailingBackslash(folder), attributes);
    if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    if (hidden)
        SetFileAttributesA(folder, FILE_ATTRIBUTE_HIDDEN);
    const DWORD made = AttributesOf(folder);
    return made != INVALID_FILE_ATTRIBUTES && !IsLinkOrFile(made);
}

} // namespace

CString StageFolderOf(const CString& launcherFolder) {
    return AddTrailingBackslash(launcherFolder) + kStageFolderName;
}

CString StagedFilesOf(const CString& stageFolder) {
    return stageFolder + kStagedFilesName;
}

bool StageLock::Take(const CString& stageFolder) {
    if (Held())
        return true;
    const DWORD attributes = AttributesOf(stageFolder);
    if (attributes == INVALID_FILE_ATTRIBUTES || IsLinkOrFile(attributes))
        return false;
    // No sharing: a second launcher's open fails while this one holds it, and
    // the file goes with the last handle, also of a launcher that was ended.
    m_file.Attach(CreateFileA(stageFolder + kLockName, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return m_file.IsValid();
}

bool OpenStage(const CString& stageFolder, StageLock& lock) {
    return MakeFolder(stageFolder, true) && lock.Take(stageFolder) &&
           MakeFolder(StagedFilesOf(stageFolder), false);
}

void EmptyStage(const CString& stageFolder) {
    RemoveContents(stageFolder, kLockName);
}

void RemoveStage(const CString& stageFolder, StageLock& lock) {
    EmptyStage(stageFolder);
    lock.Release();
    // Another launcher that took the lock meanwhile keeps the folder.
    RemoveDirectoryA(stageFolder);
}
