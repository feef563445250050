#include "update/run/UpdateCheck.h"

#include "update/copy/DiskActions.h"
#include "update/log/LogFile.h"
#include "update/package/Package.h"
#include "update/run/RunVerdict.h"
#include "update/run/UpdateRun.h"

void RunUpdateCheck(const CString& launcherFolder, const InstalledSettings& installed,
                    CopyHook beforeCopy) {
    // A launcher that an earlier update moved aside goes once it no longer
    // runs, as do copies of a run that was cut short.
    RemoveLeftovers(launcherFolder);

    const Package package = ReadPackage(installed.updatePath);
    if (DecideUpdate(package, installed.versionId) != UpdateDecision::Runs)
        return;
    const UpdateRunResult run = RunAutomatedUpdate(launcherFolder, installed, package, beforeCopy);
    // Only a run that landed whole is recorded; any other is repeated at the
    // next start, and with the rest in place it then finishes. The id recorded
    // is the one the run was decided, checked and copied for.
    const CString& packageId = run.packageId;
    const RunVerdict verdict = JudgeRun(packageId, run.report, run.packageIdAfter, run.refusal);
    if (verdict.complete)
        WriteInstalledVersionId(run.installedAfter, packageId);

    LogHeader header;
    header.updatePath = installed.updatePath;
    header.installedId = installed.versionId;
    header.packageId = packageId;
    header.signature = !installed.hasPublicKey ? "not checked (no publickey)"
                       : installed.product.IsEmpty()
                           ? "checked (publickey)"
                           : "checked (publickey, product " + installed.product + ")";
    WriteUpdateLog(launcherFolder, run.installedAfter.log, header, run.report, verdict);
}
