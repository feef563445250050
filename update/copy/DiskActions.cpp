#include "update/copy/DiskActions.h"

#include "framework/FileFind.h"
#include "system/PathStrings.h"
#include "system/FileInfo.h"
#include "system/FileRename.h"
#include "system/OpenedEntry.h"
#include "system/OwnerOnlyFolder.h"
#include "update/copy/CheckedCopy.h"
#include "update/copy/CopyRules.h"

#include <windows.h>

namespace {

// Removes a temporary file (or a staged one that is not taken), including one
// left behind by a run that was stopped midway. Only temporary names are ever deleted; one that
// another launcher is still writing, or a moved-aside launcher still running, is in use and stays.
// False, with the system's reason as the last error, when it stays.
bool RemoveTempCopy(const CString& temp) {
    const DWORD attributes = GetFileAttributesA(temp);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(temp, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return DeleteFileA(temp) != FALSE;
}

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
    return ReadFileState(source, after) && ReadFileState(copy, copied) && after == before &&
           copied.size == before.size;
}

constexpr unsigned long kCancelSliceMs = 50;

bool IsTaken(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

} // namespace

bool RemoveLeftovers(const CString& folder) {
    const CString pattern = JoinPath(folder, kCopyTempPattern);
    if (!FullPathFits(pattern, kMaxPathBytes))
        return false;
    CFileFind finder;
    if (!finder.FindFile(pattern))
        return false;
    bool asideStayed = false;
    for (bool more = true; more;) {
        more = finder.FindNextFile() != FALSE;
        const CString name = finder.GetFileName();
        if (IsCopyTempName(name) && !RemoveTempCopy(JoinPath(folder, name)))
            asideStayed = asideStayed || IsAsideName(name);
    }
    return asideStayed;
}

void RemoveHeldAsideLaunchers(const CString& folder) {
    const CString pattern = JoinPath(folder, kCopyTempPattern);
    if (!FullPathFits(pattern, kMaxPathBytes))
        return;
    const CString own = AsideNameFor(GetCurrentProcessId());
    LockBackoff backoff;
    for (;;) {
        bool held = false;
        CFileFind finder;
        for (bool more = finder.FindFile(pattern) != FALSE; more;) {
            more = finder.FindNextFile() != FALSE;
            const CString name = finder.GetFileName();
            if (!IsAsideName(name) || SamePath(name, own))
                continue;
            const CString path = JoinPath(folder, name);
            if (RemoveTempCopy(path))
                continue;
            const DWORD error = GetLastError();
            const DWORD attributes = GetFileAttributesA(path);
            held = held || IsBriefLock(LockedStep::Remove, error,
                                       attributes != INVALID_FILE_ATTRIBUTES &&
                                           !(attributes &
                                             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)));
        }
        const unsigned long wait = held ? backoff.NextWaitMs() : 0;
        if (wait == 0)
            return;
        Sleep(wait);
    }
}

// A source as it was when its copy began.
struct DiskActions::Source {
    CString path;
    FileState state;
};

DiskActions::DiskActions(const CString& runningLauncher, const DiskOptions& options)
    : m_runningLauncher(runningLauncher), m_options(options) {
    if (m_options.copier == nullptr)
        m_options.copier = PlatformCopy;
    m_launcherFullPath = FullPathOf(m_runningLauncher);
    m_launcherKnown = ReadFileState(m_runningLauncher, m_launcherState) &&
                      ReadFileIdentity(m_runningLauncher, m_launcherIdentity);
}

// By any path: one with "." steps, a short name or a link replaces the
// running launcher as much as its own path does. Asked of every file
// replaced, so a file is opened for its identity only when it has the
// launcher's size.
bool DiskActions::IsRunningLauncher(const CString& destination) const {
    if (SamePath(FullPathOf(destination), m_launcherFullPath))
        return true;
    FileState state;
    FileIdentity identity;
    return m_launcherKnown && ReadFileState(destination, state) &&
           state.size == m_launcherState.size && ReadFileIdentity(destination, identity) &&
           identity == m_launcherIdentity;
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
FileResult DiskActions::Copy(const CString& source, const CString& destination) {
    if (IsCancelled())
        return Failed(CopyFailure::System, ERROR_CANCELLED);
    m_backoff = LockBackoff();
    FileResult result = CopyOnce(source, destination);
    result.retries = m_backoff.Retries();
    return result;
}

FileResult DiskActions::CopyOnce(const CString& source, const CString& destination) {
    const DWORD attributes = GetFileAttributesA(destination);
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

bool DiskActions::CopyTo(const Source& source, const CString& copy, bool failIfExists) {
    if (m_options.beforeCopy != nullptr)
        m_options.beforeCopy(source.path);
    return m_options.copier(source.path, copy, failIfExists, m_options.progress);
}

bool DiskActions::IsCancelled() const {
    return m_ended || (m_options.progress != nullptr && m_options.progress->Cancelled());
}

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

void DiskActions::Record(const CString& destination, const FileContent& content) {
    if (m_options.record != nullptr)
        m_options.record->Add(destination, content);
}

bool DiskActions::WaitOutLock(LockedStep step, unsigned long error, const CString& destination) {
    const DWORD attributes =
        step == LockedStep::Replace ? GetFileAttributesA(destination) : INVALID_FILE_ATTRIBUTES;
    const bool held = attributes != INVALID_FILE_ATTRIBUTES &&
                      !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    if (!IsBriefLock(step, error, held))
        return false;
    const unsigned long wait = m_backoff.NextWaitMs();
    if (wait == 0)
        return false;
    // In short slices, so that a cancelled copy stops waiting at once.
    for (unsigned long slept = 0; slept < wait; slept += kCancelSliceMs) {
        if (IsCancelled())
            return false;
        Sleep(wait - slept < kCancelSliceMs ? wait - slept : kCancelSliceMs);
    }
    return true;
}

// Fails rather than overwrites should the name be taken: by a copy a stopped
// run left, which then goes. The last error tells why it failed.
bool DiskActions::CopyToTemporary(const Source& source, const CString& temp) {
    bool copied = CopyTo(source, temp, true);
    if (!copied && IsTaken(GetLastError())) {
        RemoveTempCopy(temp);
        copied = CopyTo(source, temp, true);
    }
    while (!copied) {
        const DWORD error = GetLastError();
        RemoveTempCopy(temp);
        if (!WaitOutLock(LockedStep::Open, error, CString())) {
            SetLastError(error);
            return false;
        }
        copied = CopyTo(source, temp, true);
    }
    return true;
}

bool DiskActions::MoveOver(const CString& temp, const CString& destination) {
    for (;;) {
        if (MoveFileExA(temp, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if (!WaitOutLock(LockedStep::Replace, error, destination)) {
            SetLastError(error);
            return false;
        }
    }
}

// What was signed is known before a byte is read: the copy is made, checked
// and moved into place in one go, never through a second look at the source
// or the copy. Unchanged means the same content, which a size and a time
// that anyone can set do not prove.
FileResult DiskActions::CopyChecked(const CString& source, const CString& destination,
                                    bool existed) {
    FileContent expected;
    if (!m_options.verifier->Expected(source, expected))
        return Failed(m_options.verifier->Mismatch());
    const Arrival installed = !m_options.skipUnchanged || !existed ? Arrival::Missing
                              : m_options.judged != nullptr
                                  ? m_options.judged->Judge(destination, expected)
                                  : JudgeArrival(destination, expected);
    if (installed == Arrival::Whole) {
        if (m_options.record != nullptr && !m_options.record->Has(destination))
            Record(destination, expected);
        return {CopyStep::FileUnchanged, CopyFailure::None, 0};
    }
    const DWORD attributes = GetFileAttributesA(destination);
    if (existed && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(destination, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    CString folder;
    CString name;
    SplitPath(destination, folder, name);
    if (name.IsEmpty())
        return Failed(CopyFailure::DestinationIsFolder);
    const CString temp = folder + CopyTempNameFor(GetCurrentProcessId());
    if (!FullPathFits(temp, kMaxPathBytes))
        return Failed(CopyFailure::NotAsSigned);

    if (m_options.progress != nullptr)
        m_options.progress->FileStarted(destination, expected.size);
    FileResult staged;
    if (TakeStaged(destination, nullptr, &expected, existed, staged)) {
        if (m_options.progress != nullptr)
            m_options.progress->FileEnded();
        return staged;
    }
    ContentFeed& feed = m_options.feed != nullptr ? *m_options.feed : DiskFeed();
    if (m_options.beforeCopy != nullptr)
        m_options.beforeCopy(source);
    CheckedCopy copy = CopyExpectedContent(feed, source, temp, expected, m_options.progress);
    if (copy.failure == CopyFailure::System && IsTaken(copy.error)) {
        RemoveTempCopy(temp);
        copy = CopyExpectedContent(feed, source, temp, expected, m_options.progress);
    }
    while (copy.failure == CopyFailure::System &&
           WaitOutLock(LockedStep::Open, copy.error, destination)) {
        RemoveTempCopy(temp);
        if (m_options.beforeCopy != nullptr)
            m_options.beforeCopy(source);
        copy = CopyExpectedContent(feed, source, temp, expected, m_options.progress);
    }
    if (copy.failure == CopyFailure::NotAsSigned)
        copy.failure = m_options.verifier->Mismatch();
    m_ended = m_ended || copy.endsRun;
    FileResult result = copy.failure == CopyFailure::None
                            ? PlaceChecked(copy.copy, temp, destination, existed)
                            : Failed(copy.failure, copy.error);
    result.detail = copy.detail;
    if (result.step != CopyStep::FileFailed)
        Record(destination, expected);
    if (m_options.progress != nullptr)
        m_options.progress->FileEnded();
    return result;
}

// The checked copy takes the destination's name by its handle; a system
// that cannot rename by handle moves it by its name once it is closed. A
// waiting copy, placed, gives up the stage's access for its new folder's.
FileResult DiskActions::PlaceChecked(CHandle& copy, const CString& temp, const CString& destination,
                                     bool existed, bool fromStage) {
    if (existed && IsRunningLauncher(destination))
        return ReplaceRunningLauncher(temp, destination, &copy, fromStage);
    bool placed = RenameOpenFile(copy.Get(), destination);
    DWORD error = placed ? 0 : GetLastError();
    while (!placed && WaitOutLock(LockedStep::Replace, error, destination)) {
        placed = RenameOpenFile(copy.Get(), destination);
        error = placed ? 0 : GetLastError();
    }
    if (placed && fromStage && !TakeAccessOfNewFolder(copy.Get()))
        return Failed(CopyFailure::System, GetLastError());
    copy.Close();
    if (!placed && error == ERROR_CALL_NOT_IMPLEMENTED) {
        placed = MoveOver(temp, destination);
        error = placed ? 0 : GetLastError();
    }
    if (placed)
        return Arrived(existed);
    if (!fromStage)
        RemoveTempCopy(temp);
    return Failed(CopyFailure::System, error);
}

FileResult DiskActions::PlaceRecorded(const CString& temp, const CString& destination,
                                      bool existed) {
    CHandle copy(CreateFileA(temp, GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    FileContent content;
    if (!copy.IsValid() || !ReadOpenFileContent(copy.Get(), content)) {
        const DWORD error = GetLastError();
        copy.Close();
        RemoveTempCopy(temp);
        return Failed(CopyFailure::System, error);
    }
    const FileResult result = PlaceChecked(copy, temp, destination, existed);
    if (result.step != CopyStep::FileFailed)
        Record(destination, content);
    return result;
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

bool CanCreateFileIn(const CString& folder, unsigned long& error) {
    const CString probe = JoinPath(folder, CopyTempNameFor(GetCurrentProcessId()));
    const CHandle file(CreateFileA(probe, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    error = file.IsValid() ? 0 : GetLastError();
    return file.IsValid();
}
