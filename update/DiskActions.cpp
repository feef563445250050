#include "update/DiskActions.h"

#include "framework/FileFind.h"
#include "framework/PathStrings.h"
#include "update/CopyPlatform.h"
#include "update/CopyRules.h"

#include <windows.h>

namespace {

// Removes a temporary file, including one left behind by a run that was
// stopped midway. Only temporary names are ever deleted; one that another
// launcher is still writing, or a moved-aside launcher still running, is in
// use and stays.
void RemoveTempCopy(const CString& temp) {
    const DWORD attributes = GetFileAttributesA(temp);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(temp, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    DeleteFileA(temp);
}

// What tells a file's content apart cheaply: its size and last write time.
struct FileState {
    unsigned long long size = 0;
    unsigned long long written = 0;
};

bool ReadFileState(const CString& path, FileState& state) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return false;
    state.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    state.written = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool PlatformCopy(const char* source, const char* destination, bool failIfExists) {
    return CopyFileA(source, destination, failIfExists ? TRUE : FALSE) != FALSE;
}

FileResult Failed(CopyFailure failure, unsigned long error = 0) {
    return {CopyStep::FileFailed, failure, error};
}

FileResult Arrived(bool existed) {
    return {existed ? CopyStep::FileReplaced : CopyStep::FileNew, CopyFailure::None, 0};
}

// The source is copied whole when it is the same before and after the copy
// and the copy holds as many bytes.
bool CopiedWhole(const CString& source, const FileState& before, const CString& copy) {
    FileState after;
    FileState copied;
    return ReadFileState(source, after) && ReadFileState(copy, copied) &&
           after.size == before.size && after.written == before.written &&
           copied.size == before.size;
}

} // namespace

void RemoveLeftovers(const CString& folder) {
    const CString pattern = JoinPath(folder, kCopyTempPattern);
    if (!FullPathFits(pattern, kMaxPathBytes))
        return;
    CFileFind finder;
    if (!finder.FindFile(pattern))
        return;
    for (bool more = true; more;) {
        more = finder.FindNextFile() != FALSE;
        const CString name = finder.GetFileName();
        if (IsCopyTempName(name))
            RemoveTempCopy(JoinPath(folder, name));
    }
}

DiskActions::DiskActions(const CString& runningLauncher, FileCopier copier)
    : m_runningLauncher(runningLauncher), m_copier(copier != nullptr ? copier : PlatformCopy) {}

void DiskActions::EnterFolder(const CString& folder) {
    RemoveLeftovers(folder);
}

// Entering the folder is the test of existence; the current folder is put
// back at once. When the current folder is too long to be saved it is left
// alone and the attributes decide instead.
FolderResult DiskActions::EnsureFolder(const CString& folder, unsigned long& error) {
    const CString bare = WithoutTrailingBackslash(folder);
    char saved[MAX_PATH];
    const DWORD savedLength = GetCurrentDirectoryA(MAX_PATH, saved);
    if (savedLength > 0 && savedLength < MAX_PATH) {
        if (FullPathFits(bare, kMaxCurrentFolderBytes) && SetCurrentDirectoryA(folder)) {
            SetCurrentDirectoryA(saved);
            return FolderResult::Existed;
        }
    } else {
        const DWORD attributes = GetFileAttributesA(folder);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return FolderResult::Existed;
    }
    if (!FullPathFits(bare, kMaxNewFolderBytes))
        return FolderResult::TooLong;
    if (CreateDirectoryA(folder, nullptr))
        return FolderResult::Made;
    error = GetLastError();
    return FolderResult::Failed;
}

// The destination loses its read-only attribute first, so that a read-only
// file is replaced as well. A folder refuses the copy before anything is
// written.
FileResult DiskActions::Copy(const CString& source, const CString& destination) {
    ClearReadOnly(destination);
    const DWORD attributes = GetFileAttributesA(destination);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Failed(CopyFailure::DestinationIsFolder);
    const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
    CString folder;
    CString name = destination;
    SplitPath(destination, folder, name);
    if (name.IsEmpty())
        return Failed(CopyFailure::DestinationIsFolder);

    const CString temp = folder + CopyTempNameFor(GetCurrentProcessId());
    if (FullPathFits(temp, kMaxPathBytes))
        return CopyThroughTemporary(source, destination, temp, existed);

    // The destination fits where its temporary name would not: the platform
    // copies directly. A source that changed under it is still reported, so
    // that the run is repeated.
    FileState before;
    if (!ReadFileState(source, before))
        return Failed(CopyFailure::System, GetLastError());
    if (!m_copier(source, destination, false))
        return Failed(CopyFailure::System, GetLastError());
    if (!CopiedWhole(source, before, destination))
        return Failed(CopyFailure::SourceChanged);
    return Arrived(existed);
}

// The copy goes to this launcher's temporary name beside the destination and
// replaces the destination only once it holds the whole source, so that a
// copy that fails midway (a full disk, a share gone, a package republished
// under it) leaves the destination as it was. The temporary copy carries the
// source's attributes and times; a read-only one may still be renamed. A
// destination in use cannot be replaced and stays, but for the running
// launcher's own file.
FileResult DiskActions::CopyThroughTemporary(const CString& source, const CString& destination,
                                             const CString& temp, bool existed) {
    RemoveTempCopy(temp);
    FileState before;
    if (!ReadFileState(source, before))
        return Failed(CopyFailure::System, GetLastError());
    // Fails rather than overwrites should the name be taken after all.
    if (!m_copier(source, temp, true)) {
        const DWORD error = GetLastError();
        RemoveTempCopy(temp);
        return Failed(CopyFailure::System, error);
    }
    if (!CopiedWhole(source, before, temp)) {
        RemoveTempCopy(temp);
        return Failed(CopyFailure::SourceChanged);
    }
    if (existed && lstrcmpiA(destination, m_runningLauncher) == 0)
        return ReplaceRunningLauncher(temp, destination);
    if (MoveFileExA(temp, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Arrived(existed);
    const DWORD error = GetLastError();
    RemoveTempCopy(temp);
    return Failed(CopyFailure::System, error);
}

// A running executable can be renamed but neither replaced nor deleted: it
// moves aside under a temporary name (removed at a later start, once it no
// longer runs) and the new file takes its name. The folder is never left
// without a launcher: when the new file cannot take the name, the old one
// moves back.
FileResult DiskActions::ReplaceRunningLauncher(const CString& temp, const CString& destination) {
    CString folder;
    CString name;
    SplitPath(destination, folder, name);
    const CString aside = folder + AsideNameFor(GetCurrentProcessId());
    RemoveTempCopy(aside);
    if (!MoveFileExA(destination, aside, MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        RemoveTempCopy(temp);
        return Failed(CopyFailure::System, error);
    }
    if (MoveFileExA(temp, destination, MOVEFILE_WRITE_THROUGH))
        return Arrived(true);
    const DWORD error = GetLastError();
    for (int attempt = 0; attempt < 5 && !MoveFileExA(aside, destination, MOVEFILE_WRITE_THROUGH);
         ++attempt)
        Sleep(50);
    RemoveTempCopy(temp);
    return Failed(CopyFailure::System, error);
}
