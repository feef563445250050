#pragma once
// The text of the opt-in update log: one block for each update run, and a
// file kept under its size limit by dropping its oldest blocks.

#include "framework/CString.h"
#include "update/copy/CopyReport.h"
#include "update/run/RunVerdict.h"

// Where and when a run took place, and between which ids.
struct LogHeader {
    CString time; // local, "2026-12-16 18:49:21"
    CString computer;
    CString user;
    CString launcher;
    CString updatePath;
    // The source the run used, when "updatepath" names several or an address.
    CString source;
    CString installedId;
    CString packageId;
    // Whether the package's signature was checked, and against what:
    // "checked (publickey)", "not checked (no publickey)".
    CString signature;
};

// The platform's text for an error code.
using ErrorText = CString (*)(unsigned long error);

// At most this many steps are told one by one; the rest are counted.
constexpr int kLogStepLines = 1000;
// A log file stays below this size.
constexpr int kLogLimitBytes = 1024 * 1024;

// One block: the header, every list entry with what each of its steps did
// (copied, replaced, skipped and why, failed and the system's reason),
// removals (lines already formatted, each ending in CR LF), the counts, and
// the outcome. Lines end in CR LF.
CString FormatLogBlock(const LogHeader& header, const CopyReport& report, const RunVerdict& verdict,
                       ErrorText errorText, const CString& removals = CString());

// The log's new content: existing followed by block, its oldest blocks
// dropped until the whole is at most limit bytes. A block longer than the
// limit by itself is cut at its end. Text before the first block counts as
// one block.
CString AppendLogBlock(const CString& existing, const CString& block, int limit);
