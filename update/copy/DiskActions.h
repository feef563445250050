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
#include "update/copy/ListedFiles.h"
#include "update/copy/LockRetry.h"

#include <map>
#include <string>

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

// Keeps what each file that arrives holds, for a later look to check it by.
class ArrivalRecord {
public:
    virtual ~ArrivalRecord() = default;
    virtual bool Has(const CString& destination) const = 0;
    virtual void Add(const CString& destination, const FileContent& content) = 0;
};

// Where whole copies may already wait: folder mirrors target (both with a
// trailing backslash). Empty: none do.
struct StagedCopies {
    CString folder;
    CString target;
    // folder as the file system names it (from its volume's root) and its
    // volume: a waiting copy is taken only from its own place below it.
    std::wstring finalFolder;
    unsigned long volume = 0;
    // What each waiting copy held as it was made, by its folded path below
    // folder: without a verifier, a copy is taken only while it holds that.
    std::map<std::string, FileContent> recorded;
};

struct DiskOptions {
    // A destination with the size and last write time of its source stays
    // (as the searches of their folders show them, or else as each file
    // does); with a verifier, one that holds the expected content.
    bool skipUnchanged = false;
    // Told of every file copied; may be null.
    CopyProgress* progress = nullptr;
    // Without a verifier: the files the run's plan found unchanged by their
    // folders' searches, left alone without a search of their own (may be
    // null: the run searches).
    ListedUnchanged* planned = nullptr;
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
    // time and the content recorded; with a verifier, the content expected)
    // is moved into place instead of a copy being made, and takes the access
    // its new folder passes on; one that does not goes, and the source is
    // copied. A link, a copy with a second name, one that lies elsewhere
    // than its place in folder, is never taken.
    StagedCopies staged;
    // Set: what every copy holds is recorded as it arrives, hashed from the
    // very file placed; an unchanged destination stays only where the
    // record has it.
    ArrivalRecord* record = nullptr;
};

class DiskActions : public CopyActions {
public:
    // runningLauncher: the full path of the running executable.
    explicit DiskActions(const CString& runningLauncher, const DiskOptions& options = {});

    void EnterFolder(const CString& folder) override;
    FolderResult EnsureFolder(const CString& folder, unsigned long& error) override;
    FileResult Copy(const CString& source, const CString& destination,
                    const FileState* listed) override;

private:
    // By job: the copy (DiskActions.cpp), the checked copy
    // (DiskCheckedCopy.cpp), the stage's take (DiskStageTake.cpp) and the
    // waits on a brief lock (DiskRetries.cpp).
    struct Source;
    FileResult CopyOnce(const CString& source, const CString& destination, const FileState* listed);
    FileResult CopyThroughTemporary(const Source& source, const CString& destination,
                                    const CString& temp, bool existed);
    FileResult CopyDirectly(const Source& source, const CString& destination, bool existed);
    FileResult CopyChecked(const CString& source, const CString& destination, bool existed);
    // fromStage: copy is a waiting copy, which takes its new folder's access.
    FileResult PlaceChecked(CHandle& copy, const CString& temp, const CString& destination,
                            bool existed, bool fromStage = false);
    // Hashes the whole temporary copy and places it by the handle hashed.
    FileResult PlaceRecorded(const CString& temp, const CString& destination, bool existed);
    // copy: the temporary file's handle, when it moves by handle.
    FileResult ReplaceRunningLauncher(const CString& temp, const CString& destination,
                                      CHandle* copy = nullptr, bool fromStage = false);
    bool CopyTo(const Source& source, const CString& copy, bool failIfExists);
    bool CopyToTemporary(const Source& source, const CString& temp);
    bool MoveOver(const CString& temp, const CString& destination);
    // Waits out a brief lock on step; false when the refusal stands.
    bool WaitOutLock(LockedStep step, unsigned long error, const CString& destination);
    bool IsRunningLauncher(const CString& destination) const;
    // Whether the plan, or else the searches of their folders, showed
    // destination unchanged from source (for a copy without a verifier).
    bool ListedUnchangedFile(const CString& source, const CString& destination,
                             const FileState* listed);
    // Moves the waiting copy of destination into place when it matches
    // source's state or, with a verifier, holds expected (one of the two is
    // set); false when there is none to take, and the copy is then made as
    // without.
    bool TakeStaged(const CString& destination, const FileState* source,
                    const FileContent* expected, bool existed, FileResult& result);
    // Whether the waiting copy open as file stands where relative says, is
    // no link and has no other name.
    bool IsOwnStagedFile(HANDLE file, const CString& relative) const;
    void Record(const CString& destination, const FileContent& content);
    bool IsCancelled() const;

    CSameFileAs m_runningLauncher;
    DiskOptions m_options;
    // Searched once per folder, for the files that stay unchanged.
    ListedFiles m_listedSources;
    ListedFiles m_listedDestinations;
    LockBackoff m_backoff; // the current file's
    bool m_ended = false;  // a feed said no other copy is to begin
};
