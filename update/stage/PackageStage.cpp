#include "update/stage/PackageStage.h"

#include "settings/InstalledSettings.h"
#include "settings/StageSettings.h"
#include "system/FileInfo.h"
#include "system/ModulePath.h"
#include "system/PathStrings.h"
#include "update/package/Package.h"
#include "update/package/RolloutBucket.h"
#include "update/package/SignedPackage.h"

#include <windows.h>

#include <set>
#include <string>

namespace {

// The stage's record as the look adds to it: each file staged is written
// into it as it arrives.
class StageRecorder : public ArrivalRecord {
public:
    StageRecorder(const CString& stageFolder, const StageRecord& record)
        : m_stageFolder(stageFolder), m_files(StagedFilesOf(stageFolder)) {
        for (const StagedFileRecord& file : record.files)
            m_recorded.insert(FoldedPath(file.path).GetString());
    }

    bool Has(const CString& destination) const override {
        CString relative;
        return RelativePath(destination, m_files, relative) &&
               m_recorded.count(FoldedPath(relative).GetString()) > 0;
    }

    void Add(const CString& destination, const FileContent& content) override {
        CString relative;
        if (RelativePath(destination, m_files, relative) &&
            AppendStagedFile(m_stageFolder, {relative, content.size, content.sha256}))
            m_recorded.insert(FoldedPath(relative).GetString());
    }

private:
    CString m_stageFolder;
    CString m_files;
    std::set<std::string> m_recorded;
};

} // namespace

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
    // As the run decides: the signature first, then who takes the package.
    const bool checked = installed.hasPublicKey;
    PackageCheck check;
    if (checked) {
        check = CheckSignedSettings(package, installed);
        if (!check.accepted)
            return StageResult::Refused;
    }
    if (!AdmitThisComputer(package.settings, installed.ring).admitted)
        return StageResult::NotAdmitted;

    const CString stageFolder = StageFolderOf(launcherFolder);
    StageLock lock;
    if (!OpenStage(stageFolder, lock))
        return StageResult::Busy;
    const CString& id = package.settings.versionId;
    StageRecord record = ReadStageRecord(stageFolder);
    if (!(record.versionId == id)) {
        if (!EmptyStage(lock) || !StartStageRecord(stageFolder, id))
            return StageResult::Busy;
        record = StageRecord();
    }
    const CString files = StagedFilesOf(stageFolder);

    // Whole files from an earlier look stay: by size and time and the
    // record, or with a key by the content signed.
    StageRecorder recorder(stageFolder, record);
    DiskOptions options;
    options.skipUnchanged = true;
    options.progress = &progress;
    options.record = &recorder;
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

StagedCopies TakeStage(const CString& launcherFolder, const CString& packageId, StageLock& lock) {
    StagedCopies staged;
    const CString stageFolder = StageFolderOf(launcherFolder);
    switch (lock.Take(stageFolder)) {
    case StageHold::Held:
        break;
    case StageHold::NotOurs:
        RemoveForeignStage(stageFolder);
        return staged;
    case StageHold::Missing:
    case StageHold::Busy:
        return staged;
    }
    const StageRecord record = ReadStageRecord(stageFolder);
    if (packageId.IsEmpty() || !(record.versionId == packageId)) {
        RemoveStage(lock);
        return staged;
    }
    staged.folder = StagedFilesOf(stageFolder);
    staged.target = AddTrailingBackslash(launcherFolder);
    staged.finalFolder = JoinWidePath(lock.Folder().finalPath, L"files");
    staged.volume = lock.Folder().identity.volume;
    // A later line for a path is the file staged last.
    for (const StagedFileRecord& file : record.files)
        staged.recorded[FoldedPath(file.path).GetString()] = {file.size, file.sha256};
    return staged;
}

void DropStage(const CString& launcherFolder) {
    StageLock lock;
    TakeStage(launcherFolder, CString(), lock);
}
