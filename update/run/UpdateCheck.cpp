#include "update/run/UpdateCheck.h"

#include "settings/SettingsFile.h"
#include "system/ErrorText.h"
#include "system/SessionInfo.h"
#include "update/copy/DiskActions.h"
#include "update/log/LogFile.h"
#include "update/package/Admission.h"
#include "update/package/Package.h"
#include "update/package/SignedPackage.h"
#include "update/package/RolloutBucket.h"
#include "update/run/RunVerdict.h"
#include "update/run/UpdateRun.h"
#include "update/stage/PackageStage.h"

#include <windows.h>

namespace {

CString SignatureCheck(const InstalledSettings& installed) {
    if (!installed.hasPublicKey)
        return "not checked (no publickey)";
    return installed.product.IsEmpty() ? CString("checked (publickey)")
                                       : "checked (publickey, product " + installed.product + ")";
}

// One line on why a run did not land: its first failing step and the
// system's reason, or the package that changed under it.
CString PendingReason(const CopyReport& report, const RunVerdict& verdict) {
    for (const CopyEvent& event : report.Events()) {
        if (!IsFailure(event.step))
            continue;
        const CString why =
            event.failure == CopyFailure::System || event.error != 0
                ? SystemErrorText(event.error)
                : CString(event.failure == CopyFailure::None ? DescribeStep(event.step)
                                                             : DescribeFailure(event.failure));
        return event.path + ": " + why;
    }
    if (verdict.packageChanged)
        return "the package changed during the run (its id is now " + verdict.packageIdAfter + ")";
    return verdict.unrecorded;
}

} // namespace

UpdateCheckResult RunUpdateCheck(const CString& launcherFolder, const InstalledSettings& installed,
                                 CopyHook beforeCopy) {
    // A launcher that an earlier update moved aside goes once it no longer
    // runs, as do copies of a run that was cut short.
    UpdateCheckResult result;
    result.asideStayed = RemoveLeftovers(launcherFolder);
    result.installedId = installed.versionId;
    result.updatePath = installed.updatePath;
    result.ring = installed.ring;
    result.status = installed.status;
    result.prefetchSeconds = installed.prefetchSeconds;
    const Package package = ReadPackage(installed.updatePath);
    result.packageId = package.settings.found ? package.settings.versionId : CString(kNoValue);
    switch (DecideUpdate(package, installed.versionId)) {
    case UpdateDecision::NoSettings:
    case UpdateDecision::NoVersionId:
        result.outcome = StatusOutcome::Unreachable;
        result.reason =
            "the package's id cannot be read from " + installed.updatePath + kSettingsFileName;
        return result;
    case UpdateDecision::SameVersion:
        result.outcome = StatusOutcome::Current;
        DropStage(launcherFolder);
        return result;
    case UpdateDecision::Runs:
        break;
    }

    LogHeader header;
    header.updatePath = installed.updatePath;
    header.installedId = installed.versionId;
    header.packageId = package.settings.versionId;
    header.signature = SignatureCheck(installed);

    // On a signed install the signature decides first: what it does not cover
    // (rings or a rollout added on the share, say) decides nothing. What it
    // decides without a look at a file is decided before the box: a package
    // put back or tampered with shows none at any start.
    PackageCheck signedSettings;
    if (installed.hasPublicKey) {
        signedSettings = CheckSignedSettings(package, installed);
        if (!signedSettings.accepted) {
            result.outcome = StatusOutcome::Refused;
            result.reason = signedSettings.refusal;
            const RunVerdict verdict =
                JudgeRun(header.packageId, CopyReport(), header.packageId, result.reason);
            WriteUpdateLog(launcherFolder, installed.log, header, CopyReport(), verdict);
            return result;
        }
    }

    // Not every PC takes every package: one outside its rings or rollout keeps
    // its version, with no box, until the publisher widens them.
    const Admission admission = AdmitThisComputer(package.settings, installed.ring);
    if (!admission.admitted) {
        result.outcome = StatusOutcome::Waiting;
        result.reason = admission.reason;
        return result;
    }

    // A folder this user cannot write (a program folder, for a standard
    // user) would fail every file at every start: no box, no copy, and the
    // program starts at once.
    unsigned long error = 0;
    if (!CanCreateFileIn(launcherFolder, error) && error == ERROR_ACCESS_DENIED) {
        result.outcome = StatusOutcome::NotWritable;
        result.reason = "the user " + UserName() + " cannot create files in " + launcherFolder;
        const RunVerdict verdict =
            JudgeRun(header.packageId, CopyReport(), header.packageId, result.reason);
        WriteUpdateLog(launcherFolder, installed.log, header, CopyReport(), verdict);
        return result;
    }

    // What a wait for the program staged is taken by the run; the stage is
    // held meanwhile, so no other launcher writes to it or takes from it.
    StageLock stageLock;
    const StagedCopies staged = TakeStage(launcherFolder, package.settings.versionId, stageLock);
    const UpdateRunResult run =
        RunAutomatedUpdate(launcherFolder, installed, package,
                           installed.hasPublicKey ? &signedSettings : nullptr, staged, beforeCopy);
    // Only a run that landed whole is recorded; any other is repeated at the
    // next start, and with the rest in place it then finishes. The id recorded
    // is the one the run was decided, checked and copied for.
    const CString& packageId = run.packageId;
    RunVerdict verdict = JudgeRun(packageId, run.report, run.packageIdAfter, run.refusal);
    // The sequence goes first: an id recorded without it would let an older
    // package that was signed before it slip in again.
    if (verdict.complete && installed.hasPublicKey && run.sequence > installed.sequence &&
        !WriteInstalledSequence(run.installedAfter, run.sequence, run.signedHash)) {
        verdict.complete = false;
        verdict.unrecorded = "the sequence could not be recorded in " + installed.file;
    }
    if (verdict.complete) {
        WriteInstalledVersionId(run.installedAfter, packageId);
        RemoveStage(stageLock);
    }

    result.packageId = packageId;
    result.status = run.installedAfter.status;
    result.prefetchSeconds = run.installedAfter.prefetchSeconds;
    result.retries = run.report.Retries();
    if (verdict.complete) {
        result.outcome = StatusOutcome::Updated;
        result.installedId = packageId;
    } else if (!verdict.refusal.IsEmpty()) {
        result.outcome = StatusOutcome::Refused;
        result.reason = verdict.refusal;
    } else {
        result.outcome = StatusOutcome::Pending;
        result.reason = PendingReason(run.report, verdict);
    }
    header.packageId = packageId;
    WriteUpdateLog(launcherFolder, run.installedAfter.log, header, run.report, verdict);
    return result;
}
