#pragma once
// The update check that opens every start, before the main program is launched.

#include "framework/CString.h"
#include "settings/InstalledSettings.h"
#include "update/copy/DiskActions.h"
#include "update/run/StartDecision.h"
#include "update/status/StatusRecord.h"

// How the check went, for the status record.
struct UpdateCheckResult {
    StatusOutcome outcome = StatusOutcome::Current;
    CString reason;      // one line, for the failing outcomes
    int retries = 0;     // copy steps tried again past a brief lock
    int left = 0;        // files a removal left for a later start
    CString installedId; // after this start
    CString packageId;   // as seen, or "none"
    CString updatePath;
    CString source; // the source used: a folder or an address; empty when none answered
    CString ring;   // the PC's ring, as installed
    CString status; // the "status" setting as this start leaves it
    unsigned long prefetchSeconds = 0; // the "prefetch" setting as this start leaves it
    // A launcher an earlier update moved aside could not be removed yet: its
    // removal is tried again once the program has started.
    bool asideStayed = false;
    // The package's "required" as checked, and whether the check could
    // believe it: the signed settings verified, or without a key, options.ini
    // was read and nothing refused the source.
    bool required = false;
    bool requiredTrusted = false;
    // A file of the run was not as signed or indexed.
    bool notAsPublished = false;
    // Whether the program may start now, decided from the outcome and the two above.
    StartDecision start;
};

// Applies a pending update from the update folder that installed names into
// launcherFolder (with a trailing backslash). Only a required package whose
// run did not complete keeps the program from starting (result.start).
// beforeCopy, when set, is told of each file before it is copied.
UpdateCheckResult RunUpdateCheck(const CString& launcherFolder, const InstalledSettings& installed,
                                 CopyHook beforeCopy = nullptr);
