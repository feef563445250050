#include "update/run/UpdateCheck.h"

#include "settings/SettingsFile.h"
#include "settings/DeliveredSettings.h"
#include "system/ErrorText.h"
#include "system/ModulePath.h"
#include "system/SessionInfo.h"
#include "update/copy/DiskActions.h"
#include "update/copy/TempCopies.h"
#include "update/log/LogFile.h"
#include "update/package/Admission.h"
#include "update/package/Package.h"
#include "update/package/SignedPackage.h"
#include "update/package/RolloutBucket.h"
#include "update/prune/PruneLines.h"
#include "update/prune/PruneRun.h"
#include "update/run/RunVerdict.h"
#include "update/run/SourceChoice.h"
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
            !event.detail.IsEmpty() ? event.detail
            : event.failure == CopyFailure::System || event.error != 0
                ? SystemErrorText(event.error)
                : CString(event.failure == CopyFailure::None ? DescribeStep(event.step)
                                                             : DescribeFailure(event.failure));
        return event.path + ": " + why;
    }
    if (verdict.packageChanged)
        return "the package changed during the run (its id is now " + verdict.packageIdAfter + ")";
    return verdict.unrecorded;
}

// What a refused or unreachable package reports, logged as a run that did not happen.
UpdateCheckResult& Ends(UpdateCheckResult& result, StatusOutcome outcome, const CString& reason,
                        const CString& launcherFolder, const InstalledSettings& installed,
                        const LogHeader& header) {
    result.outcome = outcome;
    result.reason = reason;
    const RunVerdict verdict =
        JudgeRun(header.packageId, CopyReport(), header.packageId, result.reason);
    WriteUpdateLog(launcherFolder, installed.log, header, CopyReport(), verdict);
    return result;
}

// What no removal ever touches: the installed settings, the launcher, the log.
std::vector<CString> NeverRemoved(const CString& launcherFolder,
                                  const InstalledSettings& installed) {
    std::vector<CString> paths = {installed.file, GetModulePath()};
    if (!installed.log.IsEmpty())
        paths.push_back(ExpandedSettingPath(installed.log, launcherFolder));
    return KeptPaths(launcherFolder, paths);
}

UpdateCheckResult CheckAndRun(const CString& launcherFolder, const InstalledSettings& installed,
                              CopyHook beforeCopy) {
    // A launcher that an earlier update moved aside goes once it no longer
    // runs, as do copies of a run that was cut short.
    UpdateCheckResult result;
    result.asideStayed = RemoveLeftovers(launcherFolder);
    // Files a removal had to leave go before anything else, while they still
    // hold what their package placed.
    const PruneOutcome leftRemoval =
        RemoveLeftFiles(launcherFolder, NeverRemoved(launcherFolder, installed));
    result.left = static_cast<int>(leftRemoval.result.left.size());
    result.installedId = installed.versionId;
    result.updatePath = installed.updatePath;
    result.ring = installed.ring;
    result.status = installed.status;
    result.prefetchSeconds = installed.prefetchSeconds;
    ChosenSource chosen = ChooseSource(launcherFolder, installed);
    if (!chosen.answered) {
        result.packageId = kNoValue;
        result.outcome = StatusOutcome::Unreachable;
        result.reason = "no update source answered: " + chosen.why;
        return result;
    }
    result.source = chosen.source;
    Package& package = chosen.package;
    CWebPackage* web = chosen.web.get();
    result.packageId = package.settings.found ? package.settings.versionId : CString(kNoValue);
    switch (DecideUpdate(package, installed.versionId)) {
    case UpdateDecision::NoSettings:
    case UpdateDecision::NoVersionId:
        result.outcome = StatusOutcome::Unreachable;
        result.reason = "the package's id cannot be read from " +
                        (web != nullptr ? chosen.source : installed.updatePath) + kSettingsFileName;
        return result;
    case UpdateDecision::SameVersion:
        result.outcome = StatusOutcome::Current;
        DropStage(launcherFolder);
        return result;
    case UpdateDecision::Runs:
        break;
    }

    LogHeader header;
    // Several sources, or an address, as written: the first folder alone
    // (none, for an address) would not say where updates come from.
    header.updatePath = installed.sources.size() > 1 || web != nullptr
                            ? installed.updatePathAsWritten
                            : installed.updatePath;
    if (installed.sources.size() > 1 || web != nullptr)
        header.source = chosen.source;
    header.installedId = installed.versionId;
    header.packageId = package.settings.versionId;
    header.signature = SignatureCheck(installed);

    if (web != nullptr) {
        const CString refusal = PlainHttpRefusal(*web, chosen.source, installed);
        if (!refusal.IsEmpty())
            return Ends(result, StatusOutcome::Refused, refusal, launcherFolder, installed, header);
    }

    // On a signed install the signature decides first: what it does not cover
    // (rings or a rollout added on the share, say) decides nothing. What it
    // decides without a look at a file is decided before the box: a package
    // put back or tampered with shows none at any start. Over the web the
    // signature file is read once, here: it says what the walk finds.
    PackageCheck signedSettings;
    if (installed.hasPublicKey) {
        CString why;
        bool refused = false;
        if (web != nullptr && !web->ReadSignature(package, why, refused)) {
            if (!refused)
                return Ends(result, StatusOutcome::Unreachable, why, launcherFolder, installed,
                            header);
            package.signatureRead = false; // refused below as on a share
        }
        signedSettings = CheckSignedSettings(package, installed);
        if (!signedSettings.accepted)
            return Ends(result, StatusOutcome::Refused, signedSettings.refusal, launcherFolder,
                        installed, header);
        if (web != nullptr && !web->UseSignedManifest(package, signedSettings.manifest, why))
            return Ends(result, StatusOutcome::Refused, why, launcherFolder, installed, header);
    }
    // Whoever writes the share could write "required": with a key, only the
    // signed settings are believed.
    result.required =
        installed.hasPublicKey ? signedSettings.manifest.required : package.settings.required;
    result.requiredTrusted = true;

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

    // Without a key, the index is read once, here, before the box: it says
    // what the walk finds.
    if (web != nullptr && !installed.hasPublicKey) {
        CString why;
        bool refused = false;
        if (!web->ReadIndex(package, why, refused))
            return Ends(result, refused ? StatusOutcome::Refused : StatusOutcome::Unreachable, why,
                        launcherFolder, installed, header);
    }
    // What a wait for the program staged (copied from a share or downloaded)
    // is taken by the run; the stage is held meanwhile, so no other launcher
    // writes to it or takes from it.
    StageLock stageLock;
    const StagedCopies staged = TakeStage(launcherFolder, package.settings.versionId, stageLock);
    const UpdateRunResult run = RunAutomatedUpdate(
        launcherFolder, installed, package, installed.hasPublicKey ? &signedSettings : nullptr,
        staged, beforeCopy, web);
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
    // Removal comes once every file is in place, before the id is recorded:
    // a run cut off meanwhile is repeated and removes the rest then. A
    // package without prune leaves no record that would be stale.
    PruneOutcome removal;
    if (verdict.complete && run.prune) {
        std::vector<CString> kept = NeverRemoved(launcherFolder, installed);
        for (const CString& path : NeverRemoved(launcherFolder, run.installedAfter))
            kept.push_back(path);
        removal = PruneAfterRun(launcherFolder, packageId, run.delivered, kept);
        result.left = static_cast<int>(removal.result.left.size());
    } else if (verdict.complete) {
        RemoveDeliveredRecord(launcherFolder);
        result.left = 0;
    }
    if (verdict.complete) {
        WriteInstalledVersionId(run.installedAfter, packageId);
        RemoveStage(stageLock);
        // Whatever a cut-off download kept is of no more use.
        DropPartialDownloads(launcherFolder);
    }

    result.packageId = packageId;
    result.status = run.installedAfter.status;
    result.prefetchSeconds = run.installedAfter.prefetchSeconds;
    result.retries = run.report.Retries();
    for (const CopyEvent& event : run.report.Events())
        result.notAsPublished = result.notAsPublished ||
                                event.failure == CopyFailure::NotAsSigned ||
                                event.failure == CopyFailure::SignedMissing ||
                                event.failure == CopyFailure::NotAsIndexed;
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
    CString removals = FormatPruneLines(leftRemoval, SystemErrorText);
    removals += FormatPruneLines(removal, SystemErrorText);
    WriteUpdateLog(launcherFolder, run.installedAfter.log, header, run.report, verdict, removals);
    return result;
}

} // namespace

UpdateCheckResult RunUpdateCheck(const CString& launcherFolder, const InstalledSettings& installed,
                                 CopyHook beforeCopy) {
    UpdateCheckResult result = CheckAndRun(launcherFolder, installed, beforeCopy);
    result.start =
        DecideStart(result.outcome, result.required, result.requiredTrusted, result.notAsPublished);
    return result;
}
