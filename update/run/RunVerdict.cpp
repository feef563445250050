/*
 * Combines a refusal, the report's failures and a package id that changed during the run into one
 * verdict; any one of them prevents completion.
 */
#include "update/run/RunVerdict.h"

RunVerdict JudgeRun(const CString& packageId, const CopyReport& report,
                    const CString& packageIdAfter, const CString& refusal) {
    RunVerdict verdict;
    verdict.refusal = refusal;
    verdict.failures = report.Failures();
    verdict.packageIdAfter = packageIdAfter;
    verdict.packageChanged = !(packageIdAfter == packageId);
    verdict.complete = refusal.IsEmpty() && verdict.failures == 0 && !verdict.packageChanged;
    return verdict;
}
