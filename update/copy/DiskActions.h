#pragma once
// The copy engine's actions on the disk: every file passes through a
// temporary file beside its destination that must hold the whole source
// before it replaces anything, and the running launcher's own file is
// replaced by moving it aside.

#include "update/copy/CopyWalk.h"
#include "update/copy/CopyProgress.h"

// Copies source to destination as the platform's CopyFileExA does, telling
// progress (when not null) how far it came. Replaceable so that a source
// changing under the copy can be staged.
using FileCopier = bool (*)(const char* source, const char* destination, bool failIfExists,
                            CopyProgress* progress);

// Tells whether a copy holds what its source should: a launcher that checks
// signatures checks every copy against what was signed.
class CopyVerifier {
public:
    virtual ~CopyVerifier() = default;
    virtual bool Holds(const CString& source, const CString& copy) const = 0;
};

struct DiskOptions {
    // A destination with the size and last write time of its source stays.
    bool skipUnchanged = false;
    // Told of every file copied; may be null.
    CopyProgress* progress = nullptr;
    // Null: the platform's copy.
    FileCopier copier = nullptr;
    // Checks every copy before it replaces anything; may be null.
    const CopyVerifier* verifier = nullptr;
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
    FileResult CopyThroughTemporary(const Source& source, const CString& destination,
                                    const CString& temp, bool existed);
    FileResult CopyDirectly(const Source& source, const CString& destination, bool existed);
    FileResult ReplaceRunningLauncher(const CString& temp, const CString& destination);
    bool CopyTo(const Source& source, const CString& copy, bool failIfExists);

    CString m_runningLauncher;
    DiskOptions m_options;
};

// Removes what stopped runs and replaced launchers left in folder: files
// under the engine's temporary names. One still in use stays.
void RemoveLeftovers(const CString& folder);
