// The disk actions' checked copy: a copy of what was signed, checked as it is
// made, and placed by its handle; and a plain copy placed the same way once
// hashed, for the record of what arrived.
#include "update/copy/DiskActions.h"

#include "system/FileRename.h"
#include "system/OwnerOnlyFolder.h"
#include "system/PathStrings.h"
#include "update/copy/CheckedCopy.h"
#include "update/copy/CopyRules.h"
#include "update/copy/DiskResults.h"
#include "update/copy/TempCopies.h"

#include <windows.h>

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
