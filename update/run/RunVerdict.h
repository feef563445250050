#pragma once
// Whether an update run landed whole, so that its version id may be recorded.

#include "framework/CString.h"
#include "update/copy/CopyReport.h"

struct RunVerdict {
    bool complete = false;
    int failures = 0;            // steps that kept the package from landing whole
    bool packageChanged = false; // the package's id differs after the run
    CString packageIdAfter;
    CString refusal; // why the package was not applied at all; empty when it was
    // Why a run that copied everything could not be recorded; empty when it could.
    CString unrecorded;
};

// A run is complete when the package was not refused, no step failed and
// the package settings file of the update folder it copied from still
// carries the id the run started with. Entries that matched nothing and
// steps passed over on purpose are no failures.
RunVerdict JudgeRun(const CString& packageId, const CopyReport& report,
                    const CString& packageIdAfter, const CString& refusal = CString());
