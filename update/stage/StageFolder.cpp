#include "update/stage/StageFolder.h"

#include "system/OwnerOnlyFolder.h"
#include "system/PathStrings.h"
#include "system/RemovePath.h"

#include <windows.h>

#include <utility>

namespace {

constexpr const char kStageFolderName[] = "~ldr.stage\\";
constexpr const char kStagedFilesName[] = "files\\";
constexpr const wchar_t kFilesName[] = L"files";
constexpr const wchar_t kLockName[] = L"lock";

// The files folder of the held stage, made when missing: a folder of its own
// there, not a link.
bool MakeFilesFolder(const OpenedEntry& stage) {
    // Made inside the stage, it takes the stage's entries.
    CreateDirectoryW(JoinWidePath(stage.path, kFilesName).c_str(), nullptr);
    OpenedEntry files;
    unsigned long error = 0;
    return OpenEntry(stage, kFilesName, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, files,
                     error) == EntryOpen::Opened &&
           files.IsFolder();
}

} // namespace

CString StageFolderOf(const CString& launcherFolder) {
    return AddTrailingBackslash(launcherFolder) + kStageFolderName;
}

CString StagedFilesOf(const CString& stageFolder) {
    return stageFolder + kStagedFilesName;
}

StageHold StageLock::Take(const CString& stageFolder) {
    if (Held())
        return StageHold::Held;
    OpenedEntry folder;
    unsigned long error = 0;
    switch (OpenEntryAt(stageFolder, kHeldFolderAccess, kHeldFolderShare, folder, error)) {
    case EntryOpen::Missing:
        return StageHold::Missing;
    case EntryOpen::Elsewhere:
        return StageHold::NotOurs;
    case EntryOpen::Failed:
        // Another launcher holds it without sharing deletion; another user's
        // folder denies access.
        return error == ERROR_ACCESS_DENIED ? StageHold::NotOurs : StageHold::Busy;
    case EntryOpen::Opened:
        break;
    }
    if (!folder.IsFolder() || !IsOwnerOnlyFolder(folder.handle.Get()))
        return StageHold::NotOurs;
    // No sharing: a second launcher's open fails while this one holds it, and
    // the file goes with the last handle, also of a launcher that was ended.
    m_lock.Attach(CreateFileW(
        JoinWidePath(folder.path, kLockName).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!m_lock.IsValid())
        return StageHold::Busy;
    m_folder = std::move(folder);
    return StageHold::Held;
}

void StageLock::Release() {
    m_lock.Close();
    m_folder = OpenedEntry();
}

void RemoveForeignStage(const CString& stageFolder) {
    RemovePath(WithoutTrailingBackslash(stageFolder));
}

bool OpenStage(const CString& stageFolder, StageLock& lock) {
    StageHold hold = lock.Take(stageFolder);
    if (hold == StageHold::NotOurs) {
        RemoveForeignStage(stageFolder);
        hold = lock.Take(stageFolder);
    }
    const CString bare = WithoutTrailingBackslash(stageFolder);
    const bool made = hold == StageHold::Missing && CreateOwnerOnlyFolder(bare);
    if (made)
        hold = lock.Take(stageFolder);
    // A volume that keeps no access lists cannot hold a stage for this user
    // alone: the folder just made goes again.
    if (made && hold == StageHold::NotOurs)
        RemoveForeignStage(stageFolder);
    if (hold != StageHold::Held)
        return false;
    // Held, the name is the held folder's.
    if (made)
        SetFileAttributesA(bare, FILE_ATTRIBUTE_HIDDEN);
    return MakeFilesFolder(lock.Folder()) || EmptyStage(lock);
}

bool EmptyStage(StageLock& lock) {
    return lock.Held() && EmptyOpenFolder(lock.Folder(), kLockName) == 0 &&
           MakeFilesFolder(lock.Folder());
}

void RemoveStage(StageLock& lock) {
    if (!lock.Held())
        return;
    const bool emptied = EmptyOpenFolder(lock.m_folder, kLockName) == 0;
    // The lock file goes with its handle; the folder, empty then, with its own.
    lock.m_lock.Close();
    if (emptied)
        RemoveOpenFolder(lock.m_folder);
    lock.Release();
}
