#pragma once
// The copy engine's actions on the disk: every file passes through a
// temporary file beside its destination that must hold the whole source
// before it replaces anything, and the running launcher's own file is
// replaced by moving it aside.

#include "update/CopyActions.h"

// Copies source to destination, as the platform's CopyFileA does. Replaceable
// so that a source changing under the copy can be staged.
using FileCopier = bool (*)(const char* source, const char* destination, bool failIfExists);

class DiskActions : public CopyActions {
public:
    // runningLauncher: the full path of the running executable.
    explicit DiskActions(const CString& runningLauncher, FileCopier copier = nullptr);

    void EnterFolder(const CString& folder) override;
    FolderResult EnsureFolder(const CString& folder, unsigned long& error) override;
    FileResult Copy(const CString& source, const CString& destination) override;

private:
    FileResult CopyThroughTemporary(const CString& source, const CString& destination,
                                    const CString& temp, bool existed);
    FileResult ReplaceRunningLauncher(const CString& temp, const CString& destination);

    CString m_runningLauncher;
    FileCopier m_copier;
};

// Removes what stopped runs and replaced launchers left in folder: files
// under the engine's temporary names. One still in use stays.
void RemoveLeftovers(const CString& folder);
