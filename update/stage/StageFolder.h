#pragma once
// The stage: a hidden folder in the install folder where a package is copied
// ahead of its run, while the program runs. It holds the package's id, its
// files as the run would place them, and a lock that one launcher at a time
// holds while it writes to the stage or takes from it.

#include "framework/CString.h"
#include "system/Handle.h"

// The stage of the install in launcherFolder, with a trailing backslash.
CString StageFolderOf(const CString& launcherFolder);
// Where its files mirror the install folder, with a trailing backslash.
CString StagedFilesOf(const CString& stageFolder);

// Held by one launcher at a time; released when it goes, however the
// launcher ends.
class StageLock {
public:
    // False while another launcher holds it, or when stageFolder is no
    // folder of this launcher's making; true at once when already held.
    bool Take(const CString& stageFolder);
    bool Held() const { return m_file.IsValid(); }
    void Release() { m_file.Close(); }

private:
    CHandle m_file;
};

// Makes the stage (hidden) and its files folder when missing and takes its
// lock unless held; false when it cannot be made or another launcher holds it.
bool OpenStage(const CString& stageFolder, StageLock& lock);

// Removes all the held stage holds but its lock; a link in it goes as a link,
// never what it leads to.
void EmptyStage(const CString& stageFolder);

// Removes the held stage whole.
void RemoveStage(const CString& stageFolder, StageLock& lock);
