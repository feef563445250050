// The disk actions' take of a copy staged ahead of the run: moved into place
// instead of a copy being made, when it is still what the run would copy.
#include "update/copy/DiskActions.h"

#include "system/FileRename.h"
#include "system/OpenedEntry.h"
#include "system/PathStrings.h"
#include "update/copy/CopyRules.h"

#include <windows.h>

// The waiting copy is held while it is judged and moved by that handle, so
// what takes the destination's name is what was judged. Opened as itself, it
// must be a file of its own at its place in the stage: a link there, or a
// name the system followed elsewhere, is left alone; a file with a second
// name (which whoever holds that name could change later) is not taken, and
// the source is copied into a file of the install's own. One that does not
// match goes: it is never taken, and the next look stages it anew.
bool DiskActions::TakeStaged(const CString& destination, const FileState* source,
                             const FileContent* expected, bool existed, FileResult& result) {
    const StagedCopies& stage = m_options.staged;
    CString relative;
    if (stage.folder.IsEmpty() || !RelativePath(destination, stage.target, relative))
        return false;
    const CString staged = stage.folder + relative;
    if (!FullPathFits(staged, kMaxPathBytes))
        return false;
    FileContent recorded;
    if (expected == nullptr) {
        const auto found = stage.recorded.find(FoldedPath(relative).GetString());
        if (found == stage.recorded.end())
            return false;
        recorded = found->second;
    }
    CHandle file(CreateFileA(staged, GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsValid() || !IsOwnStagedFile(file.Get(), relative))
        return false;
    FileState state;
    const bool matches = expected != nullptr
                             ? JudgeOpenFile(file.Get(), *expected) == Arrival::Whole
                             : ReadOpenFileState(file.Get(), state) && state == *source &&
                                   JudgeOpenFile(file.Get(), recorded) == Arrival::Whole;
    if (!matches) {
        DeleteOpenFile(file.Get());
        return false;
    }
    result = PlaceChecked(file, staged, destination, existed, true);
    // A folder on another volume (a mount point in the install) takes no
    // rename from the stage: its file is copied as without one.
    if (result.step == CopyStep::FileFailed && result.error == ERROR_NOT_SAME_DEVICE)
        return false;
    if (m_options.progress != nullptr && result.step != CopyStep::FileFailed)
        m_options.progress->FileCopied(expected != nullptr ? expected->size : source->size);
    return true;
}

bool DiskActions::IsOwnStagedFile(HANDLE file, const CString& relative) const {
    const StagedCopies& stage = m_options.staged;
    BY_HANDLE_FILE_INFORMATION information;
    std::wstring finalPath;
    return GetFileInformationByHandle(file, &information) &&
           !(information.dwFileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
           information.nNumberOfLinks == 1 && !stage.finalFolder.empty() &&
           information.dwVolumeSerialNumber == stage.volume && ReadPathOnVolume(file, finalPath) &&
           SameWidePath(finalPath, JoinWidePath(stage.finalFolder, WideOf(relative)));
}
