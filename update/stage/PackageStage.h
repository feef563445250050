#pragma once
// A package copied ahead of its run: staged while the program runs, taken by
// the next start's run. The stage never installs a file by itself; the run
// takes from it only what still matches the package, and judges, records and
// reports as without it.

#include "framework/CString.h"
#include "update/copy/CopyProgress.h"
#include "update/copy/DiskActions.h"
#include "update/stage/StageFolder.h"

enum class StageResult {
    NothingDue,  // the ids are equal, or the package cannot be read
    NotAdmitted, // outside the package's rings or rollout
    Refused,     // its signature does not hold
    Busy,        // another launcher holds the stage, or it cannot be made
    Cut,         // cancelled midway: what is whole stays for the next look
    Partial,     // some files could not be staged
    Complete,
};

// One look at the package of the install in launcherFolder: when it is due
// here, its files are copied into the stage through the same walk and rules
// as the run, keeping those an earlier look staged whole. progress is asked
// whether to stop. A stage for an id that is no longer the package's goes.
StageResult StagePackage(const CString& launcherFolder, CopyProgress& progress);

// The staged files for packageId, with the stage held by lock for the run,
// and what each held when it was staged; none (an empty folder) when there
// are none to take. A stage for another id is removed; so is something by
// the stage's name that is no stage of this user's making, where this user
// may remove it.
StagedCopies TakeStage(const CString& launcherFolder, const CString& packageId, StageLock& lock);

// Removes a stage that no package due can use: called when the installed id
// is the package's. One that another launcher holds stays; so does one this
// user may not remove.
void DropStage(const CString& launcherFolder);
