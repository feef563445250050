/*
 * Turns one update run into a block of plain text and joins that block to the text of an existing
 * log. FormatLogBlock writes the header lines, passes the report's events through StepLine one
 * after the other, and closes with the texts of Counts and Outcome. AppendLogBlock later finds
 * where blocks begin by the marker that FormatLogBlock put there, so both must keep using the same
 * one. No file and no clock is touched here: the time, the names and the function for error texts
 * come from the caller.
 */
#include "update/log/LogBlock.h"

#include <cstring>
#include <string>

namespace {

// Every block begins with this, at the start of a line.
const char kLogBlockStart[] = "==== ";

// AppendLogBlock counts this as 2 bytes when it reserves room for a missing line end, so the two
// must change together.
const char kLineEnd[] = "\r\n";

void AddLine(CString& text, const CString& line) {
    text += line;
    text += kLineEnd;
}

CString Number(int value) {
    return std::to_string(value).c_str();
}

CString StepLine(const CopyEvent& event, ErrorText errorText) {
    CString line = "  ";
    CString word = DescribeStep(event.step);
    // Pads the word to 16 columns so that the paths line up; a word of 16 characters or more runs
    // straight into the path.
    while (word.GetLength() < 16)
        word += ' ';
    line += word;
    line += event.path;
    // A skip is tested first, so its failure field is never looked at. A failure other than the
    // system's prefers the detail of its event and falls back to the general description.
    if (event.step == CopyStep::Skipped) {
        line += ": ";
        line += DescribeSkip(event.reason);
    } else if (event.failure == CopyFailure::System) {
        line += ": ";
        line += errorText(event.error);
        line += " (error " + Number(static_cast<int>(event.error)) + ")";
    } else if (event.failure != CopyFailure::None) {
        line += ": ";
        line += event.detail.IsEmpty() ? CString(DescribeFailure(event.failure)) : event.detail;
    }
    // Told whatever became of the step: 1 gives " (1 retry past a lock)", 3 gives " (3 retries
    // past a lock)".
    if (event.retries > 0)
        line += " (" + Number(event.retries) + (event.retries == 1 ? " retry" : " retries") +
                " past a lock)";
    return line;
}

// Lists the kinds that occurred in the order of the table: 2 new files, 1 failed and 3 retries
// give "2 new, 1 failed; 3 retries past locks".
CString Counts(const CopyReport& report) {
    const struct {
        CopyStep step;
        const char* word;
    } kinds[] = {
        {CopyStep::FileNew, "new"},
        {CopyStep::FileReplaced, "replaced"},
        {CopyStep::FileUnchanged, "unchanged"},
        {CopyStep::FolderMade, "folders made"},
        {CopyStep::Skipped, "skipped"},
        {CopyStep::FileFailed, "failed"},
        {CopyStep::FolderFailed, "folders not made"},
        {CopyStep::ListFailed, "folders not read"},
    };
    CString counts;
    for (const auto& kind : kinds) {
        const int count = report.Count(kind.step);
        if (count == 0)
            continue;
        if (!counts.IsEmpty())
            counts += ", ";
        counts += Number(count) + " " + kind.word;
    }
    if (counts.IsEmpty())
        counts = "nothing copied";
    const int retries = report.Retries();
    if (retries > 0)
        counts += "; " + Number(retries) + (retries == 1 ? " retry" : " retries") + " past locks";
    return counts;
}

// A complete run is told first, then a refusal, which hides the other reasons. Otherwise the
// reasons are strung together: two failures and a changed package give "left for the next start: 2
// steps failed; the package changed during the run (...)".
CString Outcome(const LogHeader& header, const RunVerdict& verdict) {
    if (verdict.complete)
        return "recorded " + header.packageId;
    if (!verdict.refusal.IsEmpty())
        return "not applied: " + verdict.refusal;
    CString reasons;
    if (verdict.failures > 0)
        reasons +=
            Number(verdict.failures) + (verdict.failures == 1 ? " step" : " steps") + " failed";
    if (verdict.packageChanged) {
        if (!reasons.IsEmpty())
            reasons += "; ";
        reasons +=
            "the package changed during the run (its id is now " + verdict.packageIdAfter + ")";
    }
    if (!verdict.unrecorded.IsEmpty()) {
        if (!reasons.IsEmpty())
            reasons += "; ";
        reasons += verdict.unrecorded;
    }
    return "left for the next start: " + reasons;
}

// Byte offsets at which a block begins: the start of a line that begins with
// the block marker.
bool BlockStartsAt(const char* text, int length, int at) {
    const int marker = static_cast<int>(std::strlen(kLogBlockStart));
    // The test for 0 keeps text[at - 1] inside the text, and the length test keeps memcmp from
    // reading past its end.
    return (at == 0 || text[at - 1] == '\n') && length - at >= marker &&
           std::memcmp(text + at, kLogBlockStart, static_cast<size_t>(marker)) == 0;
}

} // namespace

CString FormatLogBlock(const LogHeader& header, const CopyReport& report, const RunVerdict& verdict,
                       ErrorText errorText, const CString& removals) {
    CString text;
    AddLine(text, kLogBlockStart + header.time + "  " + header.computer + "  " + header.user);
    AddLine(text, "launcher:    " + header.launcher);
    AddLine(text, "update path: " + header.updatePath);
    if (!header.source.IsEmpty())
        AddLine(text, "source:      " + header.source);
    AddLine(text, "version:     " + header.installedId + " -> " + header.packageId);
    AddLine(text, "signature:   " + header.signature);
    int told = 0;
    int untold = 0;
    // Entry lines are written even past the limit, since only steps count towards it. With 1003
    // steps, 1000 are told and the last 3 become the "more steps" line.
    for (const CopyEvent& event : report.Events()) {
        if (event.step == CopyStep::Entry) {
            AddLine(text, event.list + " \"" + event.path + "\"");
        } else if (told < kLogStepLines) {
            AddLine(text, StepLine(event, errorText));
            ++told;
        } else {
            ++untold;
        }
    }
    if (untold > 0)
        AddLine(text, "  ... and " + Number(untold) + " more steps, counted below");
    AddLine(text, "result:      " + Counts(report));
    text += removals;
    AddLine(text, "outcome:     " + Outcome(header, verdict));
    return text;
}

CString AppendLogBlock(const CString& existing, const CString& block, int limit) {
    if (block.GetLength() >= limit)
        return block.Left(limit);
    const char* text = existing.GetString();
    const int length = existing.GetLength();
    // Keep the newest blocks that fit beside the new one.
    const int separator = length > 0 && text[length - 1] != '\n' ? 2 : 0;
    int keepFrom = 0;
    // Drops whole blocks from the front until the rest fits. With a limit of 100, old blocks of
    // 30, 30 and 20 bytes and a new one of 40, the total of 120 is too much; without the first
    // block it is 90. When no further marker is found, keepFrom reaches the end and all old text
    // goes.
    while (length - keepFrom + separator + block.GetLength() > limit) {
        int next = keepFrom + 1;
        while (next < length && !BlockStartsAt(text, length, next))
            ++next;
        keepFrom = next;
    }
    CString result = existing.Mid(keepFrom);
    if (!result.IsEmpty() && separator > 0)
        result += kLineEnd;
    result += block;
    return result;
}
