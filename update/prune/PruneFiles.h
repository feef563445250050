#pragma once
// Removes what update/prune/PrunePlan chose, by handle and only inside the
// install folder: a file goes only while it is the content its package
// placed, reached through no link, at its own place in the install and with
// no second name; a folder only while it is empty and no link.

#include "framework/CString.h"
#include "update/prune/PrunePlan.h"

#include <vector>

enum class PruneStep {
    Removed,
    Missing, // gone already
    Edited,  // holds other content than its package placed: kept
    NotOwn,  // a link, reached through one, elsewhere or with a second name: kept
    Left,    // could not be removed (held by another program): left for the next start
    FolderRemoved,
};

struct PruneEvent {
    PruneStep step = PruneStep::Removed;
    CString path;            // full path
    unsigned long error = 0; // of Left
    int retries = 0;
};

struct PruneResult {
    std::vector<PruneEvent> events;
    std::vector<DeliveredFile> left; // files to try again at the next start
    int Count(PruneStep step) const {
        int count = 0;
        for (const PruneEvent& event : events)
            count += event.step == step ? 1 : 0;
        return count;
    }
};

struct PruneOutcome {
    bool ran = false;
    // Why nothing was removed, when a reason kept it from being tried.
    CString note;
    PruneResult result;
    // The record could not be written: the next run removes nothing it
    // should have named.
    bool unrecorded = false;
};

// Removes choice's files and then its empty folders from installFolder
// (with a trailing backslash). A file held by another program is tried again
// as brief locks are waited out, then left.
PruneResult RemoveChosen(const CString& installFolder, const PruneChoice& choice);

// Which of folders (relative to installFolder) still stand as folders.
std::vector<CString> StandingFolders(const CString& installFolder,
                                     const std::vector<CString>& folders);
