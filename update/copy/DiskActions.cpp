#include "update/copy/DiskActions.h"

#include "system/FileIdentity.h"
#include "system/FileInfo.h"
#include "system/FileRename.h"
#include "system/OwnerOnlyFolder.h"
#include "system/PathStrings.h"
#include "update/copy/CopyRules.h"
#include "update/copy/DiskResults.h"
#include "update/copy/TempCopies.h"

#include <windows.h>

namespace {

DWORD CALLBACK TellProgress(LARGE_INTEGER, LARGE_INTEGER copied, LARGE_INTEGER, LARGE_INTEGER,
                            DWORD, DWORD, HANDLE, HANDLE, LPVOID context) {
    CopyProgress& progress = *static_cast<CopyProgress*>(context);
    progress.FileCopied(static_cast<unsigned long long>(copied.QuadPart));
    // A cancelled copy is removed by the system, its destination untouched.
    return progress.Cancelled() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

bool PlatformCopy(const char* source, const char* destination, bool failIfExists,
                  CopyProgress* progress) {
    return CopyFileExA(source, destination, progress != nullptr ? TellProgress : nullptr, progress,
                       nullptr, failIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0) != FALSE;
}

// The source is copied whole when it is the same before and after the copy
// and the copy holds as many bytes.
bool CopiedWhole(const CString& source, const FileState& before, const CString& copy) {
    FileState after;
    FileState copied;
    return ReadFileState(source, after) && ReadFileState(copy, copied) && after == before &&
           copied.size == before.size;
}

} // namespace

// A source as it was when its copy began.
struct DiskActions::Source {
    CString path;
    FileState state;
};

DiskActions::DiskActions(const CString& runningLauncher, const DiskOptions& options)
    : m_runningLauncher(runningLauncher), m_options(options) {
    if (m_options.copier == nullptr)
        m_options.copier = PlatformCopy;
}

// By any path: one with "." steps, a short name or a link replaces the
// running launcher as much as its own path does. Asked of every file
// replaced, so a file is opened for its identity only when it has the
// launcher's size.
bool DiskActions::IsRunningLauncher(const CString& destination) const {
    return m_runningLauncher.NamedBy(destination);
}

void DiskActions::EnterFolder(const CString& folder) {
    RemoveLeftovers(folder);
}

// Entering the folder is the test of existence; the current folder is put
// back at once. When the current folder is too long to be saved it is left
// alone and the attributes decide instead.
FolderResult DiskActions::EnsureFolder(const CString& folder, unsigned long& error) {
    if (m_options.verifier != nullptr && !m_options.verifier->NeedsFolder(folder))
        return FolderResult::NotNeeded;
    const CString bare = WithoutTrailingBackslash(folder);
    // Its parent's search may have shown it missing.
    m_listedDestinations.Forget(bare);
    char saved[MAX_PATH];
    const DWORD savedLength = GetCurrentDirectoryA(MAX_PATH, saved);
    if (savedLength > 0 && savedLength < MAX_PATH) {
        if (FullPathFits(bare, kMaxCurrentFolderBytes) && SetCurrentDirectoryA(folder)) {
            SetCurrentDirectoryA(saved);
            return FolderResult::Existed;
        }
    } else {
        if (IsFolder(folder))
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
// file is replaced as well (a folder loses it too, and then refuses the copy
// before anything is written). An unchanged copy stays as it is when the
// package asks so.
FileResult DiskActions::Copy(const CString& source, const CString& destination,
                             const FileState* listed) {
    if (IsCancelled())
        return Failed(CopyFailure::System, ERROR_CANCELLED);
    m_backoff = LockBackoff();
    FileResult result = CopyOnce(source, destination, listed);
    result.retries = m_backoff.Retries();
    return result;
}

FileResult DiskActions::CopyOnce(const CString& source, const CString& destination,
                                 const FileState* listed) {
    if (m_options.skipUnchanged && m_options.verifier == nullptr &&
        ListedUnchangedFile(source, destination, listed))
        return {CopyStep::FileUnchanged, CopyFailure::None, 0};
    // A destination its folder's search did not show is not looked up again.
    const bool shownMissing = m_listedDestinations.ShowsMissing(destination);
    // What a search showed of the destination is not what this copy leaves.
    m_listedDestinations.Forget(destination);
    if (m_options.planned != nullptr)
        m_options.planned->Forget(destination);
    const DWORD attributes =
        shownMissing ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(destination);
    const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
    const bool readOnly = existed && (attributes & FILE_ATTRIBUTE_READONLY);
    if (existed && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (readOnly)
            SetFileAttributesA(destination, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
        return Failed(CopyFailure::DestinationIsFolder);
    }
    if (m_options.verifier != nullptr)
        return CopyChecked(source, destination, existed);
    Source from{source, {}};
    if (!ReadFileState(source, from.state))
        return Failed(CopyFailure::System, GetLastError());
    FileState current;
    if (m_options.skipUnchanged && existed && ReadFileState(destination, current) &&
        current == from.state &&
        (m_options.record == nullptr || m_options.record->Has(destination)))
        return {CopyStep::FileUnchanged, CopyFailure::None, 0};
    if (readOnly)
        SetFileAttributesA(destination, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));

    CString folder;
    CString name = destination;
    SplitPath(destination, folder, name);
    if (name.IsEmpty())
        return Failed(CopyFailure::DestinationIsFolder);
    if (m_options.progress != nullptr)
        m_options.progress->FileStarted(destination, from.state.size);
    const CString temp = folder + CopyTempNameFor(GetCurrentProcessId());
    FileResult result;
    if (!TakeStaged(destination, &from.state, nullptr, existed, result))
        result = FullPathFits(temp, kMaxPathBytes)
                     ? CopyThroughTemporary(from, destination, temp, existed)
                     : CopyDirectly(from, destination, existed);
    if (m_options.progress != nullptr)
        m_options.progress->FileEnded();
    return result;
}

bool DiskActions::ListedUnchangedFile(const CString& source, const CString& destination,
                                      const FileState* listed) {
    if (m_options.record != nullptr && !m_options.record->Has(destination))
        return false;
    if (m_options.planned != nullptr)
        return m_options.planned->Has(source, destination);
    return ListedAlike(m_listedSources, m_listedDestinations, source, destination, listed);
}

bool DiskActions::CopyTo(const Source& source, const CString& copy, bool failIfExists) {
    if (m_options.beforeCopy != nullptr)
        m_options.beforeCopy(source.path);
    return m_options.copier(source.path, copy, failIfExists, m_options.progress);
}

bool DiskActions::IsCancelled() const {
    return m_ended || (m_options.progress != nullptr && m_options.progress->Cancelled());
}

void DiskActions::Record(const CString& destination, const FileContent& content) {
    if (m_options.record != nullptr)
        m_options.record->Add(destination, content);
}

// The copy goes to this launcher's temporary name beside the destination and
// replaces the destination only once it holds the whole source, so that a
// copy that fails midway (a full disk, a share gone, a package republished
// under it) leaves the destination as it was. The temporary copy carries the
// source's attributes and times; a read-only one may still be renamed. A
// destination in use cannot be replaced and stays, but for the running
// launcher's own file.
FileResult DiskActions::CopyThroughTemporary(const Source& source, const CString& destination,
                                             const CString& temp, bool existed) {
    if (!CopyToTemporary(source, temp))
        return Failed(CopyFailure::System, GetLastError());
    if (!CopiedWhole(source.path, source.state, temp)) {
        RemoveTempCopy(temp);
        return Failed(CopyFailure::SourceChanged);
    }
    if (m_options.record != nullptr)
        return PlaceRecorded(temp, destination, existed);
    if (existed && IsRunningLauncher(destination))
        return ReplaceRunningLauncher(temp, destination);
    if (MoveOver(temp, destination))
        return Arrived(existed);
    const DWORD error = GetLastError();
    RemoveTempCopy(temp);
    return Failed(CopyFailure::System, error);
}

// The destination fits where its temporary name would not: the platform
// copies directly. A source that changed under it is still reported, so that
// the run is repeated.
FileResult DiskActions::CopyDirectly(const Source& source, const CString& destination,
                                     bool existed) {
    bool copied = CopyTo(source, destination, false);
    while (!copied) {
        const DWORD error = GetLastError();
        if (!WaitOutLock(LockedStep::Open, error, CString())) {
            SetLastError(error);
            break;
        }
        copied = CopyTo(source, destination, false);
    }
    if (!copied)
        return Failed(CopyFailure::System, GetLastError());
    if (!CopiedWhole(source.path, source.state, destination))
        return Failed(CopyFailure::SourceChanged);
    FileContent content;
    if (m_options.record != nullptr && ReadFileContent(destination, content))
        Record(destination, content);
    return Arrived(existed);
}

// A running executable can be renamed but neither replaced nor deleted: it
// moves aside under a temporary name (removed at a later start, once it no
// longer runs) and the new file takes its name. The folder is never left
// without a launcher: when the new file cannot take the name, the old one
// moves back.
FileResult DiskActions::ReplaceRunningLauncher(const CString& temp, const CString& destination,
                                               CHandle* copy, bool fromStage) {
    CString folder;
    CString name;
    SplitPath(destination, folder, name);
    const CString aside = folder + AsideNameFor(GetCurrentProcessId());
    RemoveTempCopy(aside);
    if (!MoveFileExA(destination, aside, MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (copy != nullptr)
            copy->Close();
        // A waiting copy that was not placed stays, and goes with its stage.
        if (!fromStage)
            RemoveTempCopy(temp);
        return Failed(CopyFailure::System, error);
    }
    bool placed = false;
    if (copy != nullptr) {
        placed = RenameOpenFile(copy->Get(), destination);
        DWORD renameError = placed ? 0 : GetLastError();
        // The launcher is in place by now: one that keeps the stage's access
        // is reported, and the run repeated.
        if (placed && fromStage && !TakeAccessOfNewFolder(copy->Get())) {
            renameError = GetLastError();
            copy->Close();
            return Failed(CopyFailure::System, renameError);
        }
        copy->Close();
        SetLastError(renameError);
    }
    if (!placed && (copy == nullptr || GetLastError() == ERROR_CALL_NOT_IMPLEMENTED))
        placed = MoveFileExA(temp, destination, MOVEFILE_WRITE_THROUGH) != FALSE;
    if (placed)
        return Arrived(true);
    const DWORD error = GetLastError();
    for (int attempt = 0; attempt < 5 && !MoveFileExA(aside, destination, MOVEFILE_WRITE_THROUGH);
         ++attempt)
        Sleep(50);
    if (!fromStage)
        RemoveTempCopy(temp);
    return Failed(CopyFailure::System, error);
}
