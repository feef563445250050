/*
 * Turns the recorded events of a walk into totals and the step, skip and failure values into
 * words. The totals keep no counters: each call goes through m_events again, so an answer holds
 * only for the events added so far. Failures rests on IsFailure, so a total and a caller judging a
 * single step agree. The words come from string literals, which callers need not free.
 */
#include "update/copy/CopyReport.h"

int CopyReport::Count(CopyStep step) const {
    int count = 0;
    for (const CopyEvent& event : m_events)
        count += event.step == step ? 1 : 0;
    return count;
}

bool IsFailure(CopyStep step) {
    // A new step that means something is missing must be added here, or Failures() passes over it.
    // Skipped is left out because it was passed over on purpose.
    return step == CopyStep::FileFailed || step == CopyStep::FolderFailed ||
           step == CopyStep::ListFailed;
}

int CopyReport::Failures() const {
    int failures = 0;
    for (const CopyEvent& event : m_events)
        failures += IsFailure(event.step) ? 1 : 0;
    return failures;
}

// Tries of files that failed in the end count too: events with 0, 2 and 1 retries give 3.
int CopyReport::Retries() const {
    int retries = 0;
    for (const CopyEvent& event : m_events)
        retries += event.retries;
    return retries;
}

const char* DescribeStep(CopyStep step) {
    switch (step) {
    case CopyStep::Entry:
        return "entry";
    case CopyStep::FileNew:
        return "new";
    case CopyStep::FileReplaced:
        return "replaced";
    case CopyStep::FileUnchanged:
        return "unchanged";
    case CopyStep::FileFailed:
        return "FAILED";
    case CopyStep::FolderMade:
        return "folder made";
    case CopyStep::FolderFailed:
        return "FOLDER NOT MADE";
    case CopyStep::ListFailed:
        return "FOLDER NOT READ";
    case CopyStep::Skipped:
        return "skipped";
    }
    // Reached only by a value outside the cases above. With no default label, a compiler can warn
    // when a new step lacks its words.
    return "?";
}

const char* DescribeSkip(SkipReason reason) {
    switch (reason) {
    case SkipReason::None:
        return "";
    case SkipReason::ParentStep:
        return "\"..\" leads out of the install folder";
    case SkipReason::PathTooLong:
        // The number is kMaxPathBytes written out, so the two must change together.
        return "path longer than 259 bytes";
    case SkipReason::LinkToAncestor:
        return "link back to a folder being copied";
    case SkipReason::TemporaryName:
        return "the launcher's temporary file name";
    case SkipReason::KeptSettings:
        return "a launcher that checks signatures keeps its own settings file";
    case SkipReason::NotSigned:
        return "no signed file goes into this folder";
    case SkipReason::OwnName:
        return "a name of the launcher's own";
    }
    return "?";
}

const char* DescribeFailure(CopyFailure failure) {
    switch (failure) {
    case CopyFailure::None:
        return "";
    case CopyFailure::System:
        // Says nothing of the cause; the platform's code is in the event's error field.
        return "refused";
    case CopyFailure::SourceChanged:
        return "the source changed while it was copied";
    case CopyFailure::DestinationIsFolder:
        return "a folder of that name stands there";
    case CopyFailure::NotAsSigned:
        return "it differs from what the package's signature covers";
    case CopyFailure::SignedMissing:
        return "it is signed but did not arrive";
    case CopyFailure::NotAsIndexed:
        return "it differs from what the package's index names";
    case CopyFailure::Download:
        return "the download failed";
    }
    return "?";
}
