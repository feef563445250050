#include "update/stage/PackageStage.h"

#include "settings/InstalledSettings.h"
#include "settings/StageSettings.h"
#include "system/FileInfo.h"
#include "system/ModulePath.h"
#include "system/PathStrings.h"
#include "update/package/Package.h"
#include "update/package/RolloutBucket.h"
#include "update/package/SignedPackage.h"
#include "update/run/SourceChoice.h"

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
    // since, or the publisher replaced it. The source is chosen as the run
    // chooses it.
    const InstalledSettings installed =
        ReadInstalledSettings(InstalledSettingsPath(launcherFolder));
    ChosenSource chosen = ChooseSource(launcherFolder, installed);
    if (!chosen.answered)
        return StageResult::NothingDue;
    Package& package = chosen.package;
    CWebPackage* web = chosen.web.get();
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
    // Over the web the signature file or the index is read once, here.
    const bool checked = installed.hasPublicKey;
    if (web != nullptr && !PlainHttpRefusal(*web, chosen.source, installed).IsEmpty())
        return StageResult::Refused;
    PackageCheck check;
    CString why;
    bool refused = false;
    if (checked) {
        if (web != nullptr && !web->ReadSignature(package, why, refused)) {
            if (!refused)
                return StageResult::NothingDue;
            package.signatureRead = false;
        }
        check = CheckSignedSettings(package, installed);
        if (!check.accepted)
            return StageResult::Refused;
        if (web != nullptr && !web->UseSignedManifest(package, check.manifest, why))
            return StageResult::Refused;
    }
    if (!AdmitThisComputer(package.settings, installed.ring).admitted)
        return StageResult::NotAdmitted;
    if (web != nullptr && !checked && !web->ReadIndex(package, why, refused))
        return refused ? StageResult::Refused : StageResult::NothingDue;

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
    // record, or with a key or an index by the content named. Over the web
    // each file is downloaded into the stage, checked as it arrives.
    StageRecorder recorder(stageFolder, record);
    DiskOptions options;
    options.skipUnchanged = true;
    options.progress = &progress;
    options.record = &recorder;
    if (web != nullptr) {
        options.feed = &web->Downloads();
        options.verifier = &web->IndexedFiles();
    }
    if (checked) {
        CheckSignedWalk(
            package,
            PlanPackage(package, files, web != nullptr ? &web->IndexedFiles() : nullptr).report,
            check);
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
