/*
 * Calls a run complete only when its report counts no failures and the package id read afterwards
 * still equals packageId.
 */
#include "update/RunVerdict.h"

RunVerdict JudgeRun(const CString& packageId, const CopyReport& report,
                    const CString& packageIdAfter) {
    RunVerdict verdict;
    verdict.failures = report.Failures();
    verdict.packageIdAfter = packageIdAfter;
    verdict.packageChanged = !(packageIdAfter == packageId);
    verdict.complete = verdict.failures == 0 && !verdict.packageChanged;
    return verdict;
}
