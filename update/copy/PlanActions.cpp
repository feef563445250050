#include "update/copy/PlanActions.h"

#include "system/PathStrings.h"
#include "system/FileInfo.h"
#include "update/copy/CopyRules.h"

#include <windows.h>

namespace {

std::string FolderKey(const CString& folder) {
    return FoldedPath(WithoutTrailingBackslash(folder)).GetString();
}

} // namespace

bool PlanActions::IsPlannedFolder(const CString& path) const {
    return m_plannedFolders.count(FolderKey(path)) != 0;
}

void PlanActions::AssumeFolder(const CString& folder) {
    m_plannedFolders.insert(FolderKey(folder));
}

FolderResult PlanActions::EnsureFolder(const CString& folder, unsigned long& error) {
    const DWORD attributes = GetFileAttributesA(folder);
    if ((attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ||
        IsPlannedFolder(folder))
        return FolderResult::Existed;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        error = ERROR_ALREADY_EXISTS;
        return FolderResult::Failed;
    }
    const CString bare = WithoutTrailingBackslash(folder);
    if (!FullPathFits(bare, kMaxNewFolderBytes))
        return FolderResult::TooLong;
    m_plannedFolders.insert(FolderKey(folder));
    return FolderResult::Made;
}

FileResult PlanActions::Copy(const CString& source, const CString& destination) {
    const DWORD attributes = GetFileAttributesA(destination);
    const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
    if ((existed && (attributes & FILE_ATTRIBUTE_DIRECTORY)) || IsPlannedFolder(destination))
        return {CopyStep::FileFailed, CopyFailure::DestinationIsFolder, 0};
    FileState from;
    if (!ReadFileState(source, from))
        return {CopyStep::FileFailed, CopyFailure::System, GetLastError()};
    FileState current;
    if (existed && m_skipUnchanged && ReadFileState(destination, current) && current == from)
        return {CopyStep::FileUnchanged, CopyFailure::None, 0};
    m_bytes += from.size;
    return {existed ? CopyStep::FileReplaced : CopyStep::FileNew, CopyFailure::None, 0};
}
