/*
 * Deletes chosen files and then empty folders through open handles, so that what was judged is
 * what is removed. RemoveChosen finds the install folder's final path and volume once, and
 * RemoveFile and RemoveEmptyFolder compare each opened entry with them through IsInPlace before
 * removing it. A file that could not be removed goes to the result's left list. StandingFolders
 * only looks at attributes and removes nothing.
 */
#include "update/prune/PruneFiles.h"

#include "system/FileRename.h"
#include "system/Handle.h"
#include "system/OpenedEntry.h"
#include "system/PathStrings.h"
#include "system/RemovePath.h"
#include "update/copy/FileArrival.h"
#include "update/copy/LockRetry.h"

#include <windows.h>

#include <string>

namespace {

// The install folder as the file system names it, which every entry
// removed must lie below.
struct InstallPlace {
    bool known = false;
    std::wstring finalPath;
    unsigned long volume = 0;
};

// CreateFileA opens a folder only with backup semantics. If any step fails, known is false,
// IsInPlace then turns down every entry, and nothing is removed.
InstallPlace PlaceOf(const CString& installFolder) {
    InstallPlace place;
    const CHandle folder(CreateFileA(installFolder, FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    place.known = folder.IsValid() && GetFileInformationByHandle(folder.Get(), &information) &&
                  ReadPathOnVolume(folder.Get(), place.finalPath);
    place.volume = place.known ? information.dwVolumeSerialNumber : 0;
    return place;
}

// With the install at "\App" and relative "img\a.png", the opened entry must have the final path
// "\App\img\a.png" on the same volume; reached through a junction it has another final path and is
// turned down.
bool IsInPlace(const OpenedEntry& entry, const InstallPlace& place, const CString& relative) {
    return place.known && entry.identity.volume == place.volume &&
           SameWidePath(entry.finalPath, JoinWidePath(place.finalPath, WideOf(relative)));
}

// Reading is for judging the content, DELETE for removing the file through the same handle.
constexpr DWORD kFileAccess = GENERIC_READ | DELETE;

PruneEvent RemoveFile(const CString& installFolder, const InstallPlace& place,
                      const DeliveredFile& file) {
    PruneEvent event;
    event.path = installFolder + file.path;
    LockBackoff backoff;
    for (;;) {
        OpenedEntry entry;
        unsigned long error = 0;
        // Shared with readers alone: no one changes, renames or removes the
        // file between its judgement and its removal.
        const EntryOpen opened =
            OpenEntryAt(event.path, kFileAccess, FILE_SHARE_READ, entry, error);
        if (opened == EntryOpen::Missing) {
            event.step = PruneStep::Missing;
            return event;
        }
        if (opened == EntryOpen::Elsewhere) {
            event.step = PruneStep::NotOwn;
            return event;
        }
        if (opened == EntryOpen::Opened) {
            if (entry.IsLink() || (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) ||
                entry.links != 1 || !IsInPlace(entry, place, file.path)) {
                event.step = PruneStep::NotOwn;
                return event;
            }
            if (JudgeOpenFile(entry.handle.Get(), {file.size, file.sha256}) != Arrival::Whole) {
                event.step = PruneStep::Edited;
                return event;
            }
            // Windows does not delete a read-only file by default, so the attribute has to go
            // first.
            if (entry.attributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesA(event.path, entry.attributes & ~DWORD(FILE_ATTRIBUTE_READONLY) &
                                                   ~DWORD(FILE_ATTRIBUTE_DIRECTORY));
            if (DeleteOpenFile(entry.handle.Get())) {
                event.step = PruneStep::Removed;
                return event;
            }
            error = GetLastError();
        }
        // Tells a file that is still there from one that cannot be seen, for IsBriefLock to weigh
        // with the error.
        const bool held = opened == EntryOpen::Opened ||
                          GetFileAttributesA(event.path) != INVALID_FILE_ATTRIBUTES;
        const unsigned long wait =
            IsBriefLock(LockedStep::Remove, error, held) ? backoff.NextWaitMs() : 0;
        // Zero comes from an error that is no brief lock or from a backoff that grants no further
        // wait; either way the file is left for later.
        if (wait == 0) {
            event.step = PruneStep::Left;
            event.error = error;
            event.retries = backoff.Retries();
            return event;
        }
        Sleep(wait);
    }
}

// A folder goes only while it holds nothing: it is held, so that nothing
// takes its place, while it is looked into and removed.
bool RemoveEmptyFolder(const CString& installFolder, const InstallPlace& place,
                       const CString& relative) {
    const CString path = installFolder + relative;
    OpenedEntry entry;
    unsigned long error = 0;
    if (OpenEntryAt(path, kHeldFolderAccess, kHeldFolderShare, entry, error) != EntryOpen::Opened ||
        !entry.IsFolder() || !IsInPlace(entry, place, relative))
        return false;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(JoinPath(path, "*"), &found);
    if (search != INVALID_HANDLE_VALUE) {
        bool empty = true;
        do {
            const CString name = found.cFileName;
            // A folder's listing can hold "." and ".." even when it is empty, so only another name
            // counts, and the first one ends the search.
            empty = name == "." || name == "..";
        } while (empty && FindNextFileA(search, &found));
        FindClose(search);
        if (!empty)
            return false;
    }
    return RemoveOpenFolder(entry);
}

} // namespace

// Files go first because they may be what still fills a chosen folder. Folders are taken in the
// order given, so "img\old" has to stand before "img", or "img" still holds it and stays.
PruneResult RemoveChosen(const CString& installFolder, const PruneChoice& choice) {
    PruneResult result;
    const InstallPlace place = PlaceOf(installFolder);
    for (const DeliveredFile& file : choice.files) {
        PruneEvent event = RemoveFile(installFolder, place, file);
        if (event.step == PruneStep::Left)
            result.left.push_back(file);
        // A file already gone leaves no event, so counting Missing in this result gives 0.
        if (event.step != PruneStep::Missing)
            result.events.push_back(event);
    }
    for (const CString& folder : choice.folders) {
        if (RemoveEmptyFolder(installFolder, place, folder))
            result.events.push_back({PruneStep::FolderRemoved, installFolder + folder, 0, 0});
    }
    return result;
}

std::vector<CString> StandingFolders(const CString& installFolder,
                                     const std::vector<CString>& folders) {
    std::vector<CString> standing;
    for (const CString& folder : folders) {
        // A junction or directory link carries the reparse attribute and does not count as
        // standing.
        const DWORD attributes = GetFileAttributesA(installFolder + folder);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            standing.push_back(folder);
    }
    return standing;
}
