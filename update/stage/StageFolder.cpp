#include "update/stage/StageFolder.h"

#include "framework/FileFind.h"
#include "system/PathStrings.h"
#include "system/RemovePath.h"

#include <windows.h>

namespace {

constexpr const char kStageFolderName[] = "~ldr.stage\\";
constexpr const char kStagedFilesName[] = "files\\";
constexpr const char kLockName[] = "lock";

bool IsLinkOrFile(DWORD attributes) {
    return !(attributes & FILE_ATTRIBUTE_DIRECTORY) || IsLink(attributes);
}

// Asked of the folder's bare path: with a trailing backslash, a file there
// would not be seen.
DWORD AttributesOf(const CString& folder) {
    return GetFileAttributesA(WithoutTrailingBackslash(folder));
}

bool MakeFolder(const CString& folder, bool hidden) {
    const DWORD attributes = AttributesOf(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && IsLinkOrFile(attributes))
        RemovePath(WithoutTrailingBackslash(folder));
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
    CFileFind find;
    BOOL more = find.FindFile(stageFolder + "*");
    while (more) {
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        if (!(name == ".") && !(name == "..") && lstrcmpiA(name, kLockName) != 0)
            RemovePath(stageFolder + name);
    }
}

void RemoveStage(const CString& stageFolder, StageLock& lock) {
    EmptyStage(stageFolder);
    lock.Release();
    // Another launcher that took the lock meanwhile keeps the folder.
    RemoveDirectoryA(stageFolder);
}
