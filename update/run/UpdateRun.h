#pragma once
// The automated update run, started by the update check when the package's
// version id differs from the installed one.

#include "framework/CString.h"
#include "update/copy/CopyReport.h"

struct UpdateRunResult {
    CString updatePath;     // the update folder the run copied from
    CopyReport report;      // every step of the copy
    CString packageIdAfter; // that folder's package id, read again after the copy
    CString refusal;        // why the package was not applied at all, if it was not
};

// Shows the progress box, copies every "files" entry and then every "dirs"
// entry of the package from the update folder into launcherFolder (with a
// trailing backslash), and deletes the box. A copy that fails is passed over
// and recorded in the result.
UpdateRunResult RunAutomatedUpdate(const CString& launcherFolder, const CString& installedSettings);
