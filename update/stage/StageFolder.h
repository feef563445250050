#pragma once
// The stage: a hidden folder in the install folder where a package is copied
// ahead of its run, while the program runs. It holds the package's id, its
// files as the run would place them, and a lock that one launcher at a time
// holds while it writes to the stage or takes from it. The launcher makes it
// for the user who runs it alone; a folder by its name that is not such a
// one (planted by another user, or made by an older launcher) is never
// written to nor taken from.

#include "framework/CString.h"
#include "system/Handle.h"
#include "system/OpenedEntry.h"

// The stage of the install in launcherFolder, with a trailing backslash.
CString StageFolderOf(const CString& launcherFolder);
// Where its files mirror the install folder, with a trailing backslash.
CString StagedFilesOf(const CString& stageFolder);

enum class StageHold {
    Held,
    Missing, // nothing stands by the stage's name
    Busy,    // another launcher holds it, or the system cannot tell
    NotOurs, // what stands there is no stage of this user's making
};

// Held by one launcher at a time; released when it goes, however the
// launcher ends. While held, the stage's folder is open as itself and shares
// no deletion: it can be neither renamed nor swapped for another meanwhile.
class StageLock {
public:
    // Held at once when already held.
    StageHold Take(const CString& stageFolder);
    bool Held() const { return m_lock.IsValid(); }
    void Release();
    // The held folder.
    OpenedEntry& Folder() { return m_folder; }

private:
    friend void RemoveStage(StageLock& lock);
    OpenedEntry m_folder;
    CHandle m_lock;
};

// Makes the stage (hidden, for this user alone) and its files folder when
// missing, and takes its lock unless held. Something by the stage's name that
// is not such a stage is removed first, where this user may. False when it
// cannot be made or another launcher holds it.
bool OpenStage(const CString& stageFolder, StageLock& lock);

// Removes all the held stage holds but its lock, never following a link out
// of it, and makes its files folder anew; false when anything stays (a link
// the system cannot remove as one, a file in use), and nothing is staged.
bool EmptyStage(StageLock& lock);

// Removes the held stage whole; one that cannot be emptied stays. The lock is
// released.
void RemoveStage(StageLock& lock);

// Removes what stands by the stage's name and is no stage of this user's
// making, where this user may, following no link.
void RemoveForeignStage(const CString& stageFolder);
