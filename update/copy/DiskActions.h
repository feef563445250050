#pragma once
// The copy engine's actions on the disk: every file passes through a
// temporary file beside its destination that must hold the whole source
// before it replaces anything, and the running launcher's own file is
// replaced by moving it aside.

#include "system/FileIdentity.h"
#include "system/FileInfo.h"
#include "system/Handle.h"
#include "update/copy/CheckedCopy.h"
#include "update/copy/CopyProgress.h"
#include "update/copy/CopyWalk.h"
#include "update/copy/FileArrival.h"
#include "update/copy/LockRetry.h"

// Copies source to destination as the platform's CopyFileExA does, telling
// progress (when not null) how far it came. Replaceable so that a source
// changing under the copy can be staged.
using FileCopier = bool (*)(const char* source, const char* destination, bool failIfExists,
                            CopyProgress* progress);

// Told of each source just before it is opened for its copy. Set, it stages
// a change to the package at that moment.
using CopyHook = void (*)(const CString& source);

// What every copy must hold, known before it is made: a launcher that checks
// signatures copies only what was signed, as it was signed.
class CopyVerifier {
public:
    virtual ~CopyVerifier() = default;
    // The content signed for source; false when nothing was.
    virtual bool Expected(const CString& source, FileContent& content) const = 0;
    // Whether a copy goes into folder: no other folder is made.
    virtual bool NeedsFolder(const CString& folder) const = 0;
    // How a copy that differs from what was expected is reported.
    virtual CopyFailure Mismatch() const { return CopyFailure::NotAsSigned; }
};

// Where whole copies may already wait: folder mirrors target (both with a
// trailing backslash). Empty: none do.
struct StagedCopies {
    CString folder;
    CString target;
};

struct DiskOptions {
    // A destination with the size and last write time of its source stays;
    // with a verifier, one that holds the expected content.
    bool skipUnchanged = false;
    // Told of every file copied; may be null.
    CopyProgress* progress = nullptr;
    // Null: the platform's copy.
    FileCopier copier = nullptr;
    // Null: copies as the platform copies. Set: every copy is made by the
    // checked copy and moved into place by its handle.
    const CopyVerifier* verifier = nullptr;
    CopyHook beforeCopy = nullptr;
    // With a verifier: where the bytes come from (null: the source files on
    // the disk), and the judgements of installed files made for the run's
    // plan, to be taken rather than made again (may be null).
    ContentFeed* feed = nullptr;
    ArrivalMemo* judged = nullptr;
    // A waiting copy that still matches its source (its size and last write
    // time; with a verifier, the content expected) is moved into place
    // instead of a copy being made; one that does not goes, and the source
    // is copied.
    StagedCopies staged;
};

class DiskActions : public CopyActions {
public:
    // runningLauncher: the full path of the running executable.
    explicit DiskActions(const CString& runningLauncher, const DiskOptions& options = {});

    void EnterFolder(const CString& folder) override;
    FolderResult EnsureFolder(const CString& folder, unsigned long& error) override;
    FileResult Copy(const CString& source, const CString& destination) override;

private:
    struct Source;
    FileResult CopyOnce(const CString& source, const CString& destination);
    FileResult CopyThroughTemporary(const Source& source, const CString& destination,
                                    const CString& temp, bool existed);
    FileResult CopyDirectly(const Source& source, const CString& destination, bool existed);
    FileResult CopyChecked(const CString& source, const CString& destination, bool existed);
    FileResult PlaceChecked(CHandle& copy, const CString& temp, const CString& destination,
                            bool existed);
    // copy: the temporary file's handle, when it moves by handle.
    FileResult ReplaceRunningLauncher(const CString& temp, const CString& destination,
                                      CHandle* copy = nullptr);
    bool CopyTo(const Source& source, const CString& copy, bool failIfExists);
    bool CopyToTemporary(const Source& source, const CString& temp);
    bool MoveOver(const CString& temp, const CString& destination);
    // Waits out a brief lock on step; false when the refusal stands.
    bool WaitOutLock(LockedStep step, unsigned long error, const CString& destination);
    bool IsRunningLauncher(const CString& destination) const;
    // Moves the waiting copy of destination into place when it matches
    // source's state or, with a verifier, holds expected (one of the two is
    // set); false when there is none to take, and the copy is then made as
    // without.
    bool TakeStaged(const CString& destination, const FileState* source,
                    const FileContent* expected, bool existed, FileResult& result);
    bool IsCancelled() const;

    CString m_runningLauncher;
    CString m_launcherFullPath;
    bool m_launcherKnown = false;
    FileState m_launcherState;
    FileIdentity m_launcherIdentity;
    DiskOptions m_options;
    LockBackoff m_backoff; // the current file's
};

// Removes what stopped runs and replaced launchers left in folder: files
// under the engine's temporary names. One still in use stays.
void RemoveLeftovers(const CString& folder);

// Whether this user can create a file in folder: one is made under this
// launcher's temporary name and goes again at once. error gets the system's
// reason when not.
bool CanCreateFileIn(const CString& folder, unsigned long& error);
