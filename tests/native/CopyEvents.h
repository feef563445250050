#pragma once
// Copy events and reports as the copy engine records them, for the tests of
// what a run's report decides and tells.

#include "update/copy/CopyReport.h"

#include <vector>

inline CopyEvent Step(CopyStep step, const char* path) {
    CopyEvent event;
    event.step = step;
    event.path = path;
    return event;
}

inline CopyEvent Entry(const char* list, const char* entry) {
    CopyEvent event = Step(CopyStep::Entry, entry);
    event.list = list;
    return event;
}

inline CopyEvent Failure(const char* path, CopyFailure failure, unsigned long error = 0) {
    CopyEvent event = Step(CopyStep::FileFailed, path);
    event.failure = failure;
    event.error = error;
    return event;
}

inline CopyEvent Skip(const char* path, SkipReason reason) {
    CopyEvent event = Step(CopyStep::Skipped, path);
    event.reason = reason;
    return event;
}

inline CopyReport ReportOf(const std::vector<CopyEvent>& events) {
    CopyReport report;
    for (const CopyEvent& event : events)
        report.Add(event);
    return report;
}
