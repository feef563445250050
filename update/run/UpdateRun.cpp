#include "update/run/UpdateRun.h"

#include "system/MessagePump.h"
#include "system/ModulePath.h"
#include "system/WorkerThread.h"
#include "update/copy/DiskActions.h"
#include "update/box/DlgUpdateBox.h"
#include "update/package/SignedPackage.h"
#include "update/run/RunProgress.h"
#include "update/package/UpdateList.h"
#include "system/FileInfo.h"

#include <exception>
#include <memory>

namespace {

// Everything the run does after the box has painted, on a thread of its own.
struct CopyJob {
    const CString& launcherFolder;
    const InstalledSettings& installed;
    const Package& package;
    const PackageCheck* signedSettings;
    const StagedCopies& staged;
    RunProgress& progress;
    CopyHook beforeCopy;
    CWebPackage* web;
    UpdateRunResult result;
    std::exception_ptr failure;
};

// What tells whether the installed settings file was replaced, by whatever
// name the walk reached it.
struct FileStamp {
    bool exists = false;
    FileState state;
};

FileStamp StampOf(const CString& path) {
    FileStamp stamp;
    stamp.exists = ReadFileState(path, stamp.state);
    return stamp;
}

bool operator==(const FileStamp& left, const FileStamp& right) {
    return left.exists == right.exists && (!left.exists || left.state == right.state);
}

// The package's id read again after the run, to tell whether it changed
// under it. Over the web the files are checked against the one index as they
// download, and the settings are not read again.
CString IdAfter(const Package& package) {
    return package.remote ? package.settings.versionId : ReadPackageVersionId(package.updatePath);
}

// What a run of a package with prune delivered, once its walk is over: only
// a run that landed whole removes anything.
void NoteDelivered(UpdateRunResult& result, const CString& launcherFolder,
                   const ArrivalNotes& notes, const FolderNoting& actions) {
    if (result.prune && result.report.Failures() == 0)
        result.delivered =
            CollectDelivered(result.report, launcherFolder, notes, actions.Folders());
}

void CopyPackage(CopyJob& job) {
    const Package& package = job.package;
    const InstalledSettings& installed = job.installed;
    UpdateRunResult& result = job.result;
    result.installedAfter = installed;
    result.packageId = package.settings.versionId;
    const FileStamp installedStamp = StampOf(installed.file);
    // What the run will copy: the same walk, recording instead of copying.
    // Over the web it judges each installed file against the index once, and
    // the run takes those judgements.
    CWebPackage* web = job.web;
    ArrivalMemo judged;
    ListedUnchanged listed;
    const PackagePlan plan =
        PlanPackage(package, job.launcherFolder, web != nullptr ? &web->IndexedFiles() : nullptr,
                    &judged, &listed);
    job.progress.SetTotal(plan.bytes);

    DiskOptions options;
    // A file that holds what the index names is never downloaded again.
    options.skipUnchanged = package.settings.skipUnchanged || web != nullptr;
    if (web != nullptr) {
        options.feed = &web->Downloads();
        options.judged = &judged;
        options.verifier = &web->IndexedFiles();
    }
    options.planned = &listed;
    options.progress = &job.progress;
    options.beforeCopy = job.beforeCopy;
    options.staged = job.staged;
    // With prune, what each file placed holds is kept for the record of what
    // the package delivered.
    ArrivalNotes notes;
    result.prune = package.settings.prune;
    if (result.prune)
        options.record = &notes;
    // With a public key installed, only a package that its signature covers
    // whole is applied, from the one reading of its settings that was
    // checked: the lists are not read again, the installed settings (which
    // hold the key) stay as they are, and every copy is made as signed.
    const bool checked = installed.hasPublicKey;
    PackageCheck check;
    if (checked) {
        if (job.signedSettings != nullptr)
            check = *job.signedSettings;
        else
            check = CheckSignedSettings(package, installed);
        if (check.accepted)
            CheckSignedWalk(package, plan.report, check);
        if (!check.accepted) {
            result.refusal = check.refusal;
            result.packageIdAfter = IdAfter(package);
            return;
        }
        result.packageId = check.manifest.versionId;
        result.sequence = check.manifest.sequence;
        result.signedHash = check.signedHash;
    }
    const SignedFiles signedFiles(package.updatePath, check);
    if (checked)
        options.verifier = &signedFiles;
    DiskActions disk(GetModulePath(), options);
    FolderNoting actions(disk);
    CopyWalk walk{actions, result.report, checked ? installed.file : CString()};
    WalkFileEntries(package, job.launcherFolder, walk);

    if (checked) {
        WalkFolderEntries(package, package.dirs, job.launcherFolder, walk);
        ReportSignedFilesNotArrived(check, package.updatePath, result.report);
        NoteDelivered(result, job.launcherFolder, notes, actions);
        result.packageIdAfter = IdAfter(package);
        return;
    }

    // A package may bring the installed settings file and with it another
    // update folder, but never cut the launcher off from all updates or
    // silence its log: what the new file lacks of those comes back at once.
    if (!(StampOf(installed.file) == installedStamp)) {
        RestoreKeptSettings(installed);
        result.installedAfter = ReadInstalledSettings(installed.file);
    }

    // Only now: the files just copied may have brought a new installed
    // settings file, and with it another package settings file, whose folder
    // list is taken from the folder the files came from. A package gone
    // meanwhile has no folder list to read (its default would make a folder
    // of that name); the run is then left unfinished.
    // Over the web the folder list is the index's, read once.
    const bool replaced = !(StampOf(installed.file) == installedStamp);
    CString dirs;
    if (package.remote)
        WalkFolderEntries(package, package.dirs, job.launcherFolder, walk);
    else if (ReadPackageFolderList(replaced ? result.installedAfter.updatePath : package.updatePath,
                                   dirs))
        WalkFolderEntries(package, SplitFolderList(dirs), job.launcherFolder, walk);

    NoteDelivered(result, job.launcherFolder, notes, actions);
    result.packageIdAfter = IdAfter(package);
}

void RunCopyJob(void* argument) {
    CopyJob& job = *static_cast<CopyJob*>(argument);
    // What would end the run on one thread ends it all the same, on the box's.
    try {
        CopyPackage(job);
    } catch (...) {
        job.failure = std::current_exception();
    }
}

struct BoxRefresh {
    CDlgUpdateBox& box;
    const RunProgress& progress;
};

void RefreshBox(void* argument) {
    const BoxRefresh& refresh = *static_cast<const BoxRefresh*>(argument);
    refresh.box.ShowProgress(refresh.progress.View());
}

} // namespace

UpdateRunResult RunAutomatedUpdate(const CString& launcherFolder,
                                   const InstalledSettings& installed, const Package& package,
                                   const PackageCheck* signedSettings, const StagedCopies& staged,
                                   CopyHook beforeCopy, CWebPackage* web) {
    std::unique_ptr<CDlgUpdateBox> box(new CDlgUpdateBox());

    RunProgress progress(GetCurrentThreadId(), launcherFolder);
    CopyJob job{launcherFolder, installed, package, signedSettings, staged, progress,
                beforeCopy,     web,       {},      nullptr};
    {
        // The copy runs beside, the box keeps answering and showing the
        // progress meanwhile. It has its 250 ms to paint while the copy
        // already goes on: a copy that ends sooner leaves it the rest.
        CWorkerThread worker;
        BoxRefresh refresh{*box, progress};
        if (worker.Start(RunCopyJob, &job)) {
            const DWORD start = GetTickCount();
            PumpMessagesUntilSignaled(worker.Handle(), RefreshBox, &refresh);
            const DWORD spent = GetTickCount() - start;
            if (spent < 250)
                PumpMessagesFor(250 - spent);
        } else {
            PumpMessagesFor(250);
            RunCopyJob(&job);
        }
    }
    box.reset();
    if (job.failure)
        std::rethrow_exception(job.failure);
    return job.result;
}
