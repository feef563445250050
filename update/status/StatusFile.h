#pragma once
// The status record on disk or share: read back, and written whole through a
// temporary name in its folder, only when it must be (see StatusRecord.h).
// A record that cannot be written changes nothing else.

#include "framework/CString.h"
#include "update/status/StatusRecord.h"

// What this start found, for the record.
struct StatusFacts {
    CString installed;  // the installed id after this start
    CString package;    // the package's id as seen, or "none"
    CString updatePath; // as the launcher used it
    CString source;     // the source used, a folder or an address; empty: none answered
    CString ring;
    StatusOutcome outcome = StatusOutcome::Current;
    CString reason;
    int retries = 0;
    int left = 0; // files a removal left for a later start
};

// Keeps the record that statusSetting names (expanded, and taken from
// launcherFolder unless absolute) current for this start. While it cannot be
// written, the record is kept in launcherFolder (KeptStatusRecordPath) and
// written at the first start that can: it arrives late, with nothing lost.
void WriteStatusRecord(const CString& launcherFolder, const CString& statusSetting,
                       const StatusFacts& facts);

// Where the record waits while the status folder cannot be written.
CString KeptStatusRecordPath(const CString& launcherFolder);

// This moment as local time with its offset; utcSeconds gets it in seconds
// since 1970-01-01 UTC.
LocalStamp LocalNow(long long& utcSeconds);
