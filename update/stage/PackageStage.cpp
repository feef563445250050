#include "update/stage/PackageStage.h"

#include "settings/InstalledSettings.h"
#include "settings/StageSettings.h"
#include "system/FileInfo.h"
#include "system/ModulePath.h"
#include "system/PathStrings.h"
#include "system/RemovePath.h"
#include "update/copy/DiskActions.h"
#include "update/package/Package.h"
#include "update/package/RolloutBucket.h"
#include "update/package/SignedPackage.h"

#include <windows.h>

StageResult StagePackage(const CString& launcherFolder, CopyProgress& progress) {
    // Read again at each look: another launcher may have applied the package
    // since, or the publisher replaced it.
    const InstalledSettings installed =
        ReadInstalledSettings(InstalledSettingsPath(launcherFolder));
    // Only shares are looked at ahead: an install whose sources are all
    // addresses has no folder to read.
    if (installed.updatePath.IsEmpty() && !installed.sources.empty())
        return StageResult::NothingDue;
    const Package package = ReadPackage(installed.updatePath);
    switch (DecideUpdate(package, installed.versionId)) {
    case UpdateDecision::SameVersion:
        DropStage(launcherFolder);
        return StageResult::NothingDue;
    case UpdateDecision::NoSettings:
    case UpdateDecision::NoVersionId:
        return StageResult::NothingDue;
    case UpdateDecision::Runs:
        break;
    }
    if (!AdmitThisComputer(package.settings, installed.ring).admitted)
        return StageResult::NotAdmitted;
    const bool checked = installed.hasPublicKey;
    PackageCheck check;
    if (checked) {
        check = CheckSignedSettings(package, installed);
        if (!check.accepted)
            return StageResult::Refused;
    }

    const CString stageFolder = StageFolderOf(launcherFolder);
    StageLock lock;
    if (!OpenStage(stageFolder, lock))
        return StageResult::Busy;
    const CString& id = package.settings.versionId;
    if (!(ReadStagedId(stageFolder) == id)) {
        EmptyStage(stageFolder);
        if (!OpenStage(stageFolder, lock) || !WriteStagedId(stageFolder, id))
            return StageResult::Busy;
    }
    const CString files = StagedFilesOf(stageFolder);

    // Whole files from an earlier look stay: by size and time, or with a key
    // by the content signed.
    DiskOptions options;
    options.skipUnchanged = true;
    options.progress = &progress;
    if (checked) {
        CheckSignedWalk(package, PlanPackage(package, files).report, check);
        if (!check.accepted)
            return StageResult::Refused;
    }
    const SignedFiles signedFiles(package.updatePath, check);
    if (checked)
        options.verifier = &signedFiles;
    DiskActions actions(GetModulePath(), options);
    CopyReport report;
    CopyWalk walk{actions, report};
    WalkFileEntries(package, files, walk);
    WalkFolderEntries(package, package.dirs, files, walk);
    if (progress.Cancelled())
        return StageResult::Cut;
    return report.Failures() == 0 ? StageResult::Complete : StageResult::Partial;
}

CString TakeStage(const CString& launcherFolder, const CString& packageId, StageLock& lock) {
    const CString stageFolder = StageFolderOf(launcherFolder);
    const CString bare = WithoutTrailingBackslash(stageFolder);
    const PathKind kind = KindOf(bare);
    if (kind == PathKind::Missing)
        return CString();
    // The name is the launcher's own: a file by it is no stage.
    if (kind == PathKind::File) {
        RemovePath(bare);
        return CString();
    }
    if (!lock.Take(stageFolder))
        return CString();
    if (packageId.IsEmpty() || !(ReadStagedId(stageFolder) == packageId)) {
        RemoveStage(stageFolder, lock);
        return CString();
    }
    return StagedFilesOf(stageFolder);
}

void DropStage(const CString& launcherFolder) {
    StageLock lock;
    TakeStage(launcherFolder, CString(), lock);
}
