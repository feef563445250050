#include "update/run/UpdateCheck.h"

#include "settings/UpdateSettings.h"
#include "update/copy/DiskActions.h"
#include "update/run/RunVerdict.h"
#include "update/log/LogFile.h"
#include "update/run/UpdateRun.h"

void RunUpdateCheck(const CString& launcherFolder, const CString& installedSettings) {
    // A launcher that an earlier update moved aside goes once it no longer
    // runs, as do copies of a run that was cut short.
    RemoveLeftovers(launcherFolder);

    // "none" is what a missing package settings file or key reads as.
    const CString packageId = ReadPackageVersionId(installedSettings);
    if (packageId == "none")
        return;
    // Equality only: an older or merely different id updates as a newer one.
    const CString installedId = ReadInstalledVersionId(installedSettings);
    if (packageId == installedId)
        return;
    const UpdateRunResult run = RunAutomatedUpdate(launcherFolder, installedSettings);
    // Only a run that landed whole is recorded; any other is repeated at the
    // next start, and with the rest in place it then finishes.
    const RunVerdict verdict = JudgeRun(packageId, run.report, run.packageIdAfter, run.refusal);
    if (verdict.complete)
        WriteInstalledVersionId(installedSettings, packageId);

    LogHeader header;
    header.updatePath = run.updatePath;
    header.installedId = installedId;
    header.packageId = packageId;
    WriteUpdateLog(launcherFolder, installedSettings, header, run.report, verdict);
}
