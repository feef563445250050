#include "update/run/UpdateRun.h"

#include "system/MessagePump.h"
#include "system/ModulePath.h"
#include "system/WorkerThread.h"
#include "settings/UpdateSettings.h"
#include "update/copy/DiskActions.h"
#include "update/box/DlgUpdateBox.h"
#include "update/package/SignedPackage.h"
#include "update/package/PackageWalk.h"
#include "update/copy/PlanActions.h"
#include "update/run/RunProgress.h"
#include "update/package/UpdateList.h"

#include <exception>
#include <memory>

namespace {

// Everything the run does after the box has painted, on a thread of its own.
struct CopyJob {
    const CString& launcherFolder;
    const CString& installedSettings;
    RunProgress& progress;
    UpdateRunResult result;
    std::exception_ptr failure;
};

CStringArray FileEntries(const CString& fileList) {
    char workBuffer[kUpdateListBufferSize];
    return SplitUpdateList(fileList, kFileListBound, workBuffer, sizeof(workBuffer));
}

CStringArray FolderEntries(const CString& folderList) {
    char workBuffer[kUpdateListBufferSize];
    return SplitUpdateList(folderList, kFolderListBound, workBuffer, sizeof(workBuffer));
}

// What the run will copy: the same walk, recording instead of copying.
struct QuickListing {
    CopyReport report;
    unsigned long long bytes = 0;
};

QuickListing ListPackage(const CopyJob& job, const CString& updatePath, const CStringArray& files,
                         const CStringArray& folders, bool skipUnchanged) {
    QuickListing listing;
    PlanActions plan(skipUnchanged);
    CopyWalk walk{plan, listing.report};
    CopyFileEntries(files, updatePath, job.launcherFolder, walk);
    CopyFolderEntries(folders, updatePath, job.launcherFolder, walk);
    listing.bytes = plan.Bytes();
    return listing;
}

void CopyPackage(CopyJob& job) {
    UpdateRunResult& result = job.result;
    // Read once: the folder entries below still come from this folder even
    // when the files have replaced the installed settings.
    result.updatePath = ReadUpdatePath(job.installedSettings);
    const KeptSettings kept = ReadKeptSettings(job.installedSettings);
    const bool skipUnchanged = ReadPackageSkipUnchanged(job.installedSettings);
    // The package's lists as the run starts: the files list is read once and
    // serves the listing and the copy; the folder list is read again after
    // the files, which may have brought another update folder.
    const CString fileList = ReadPackageFileList(job.installedSettings);
    const CString folderList = ReadPackageFolderList(job.installedSettings);
    const CStringArray files = FileEntries(fileList);
    const QuickListing listing =
        ListPackage(job, result.updatePath, files, FolderEntries(folderList), skipUnchanged);
    job.progress.SetTotal(listing.bytes);

    DiskOptions options;
    options.skipUnchanged = skipUnchanged;
    options.progress = &job.progress;
    // With a public key installed, only a package that its signature covers
    // whole is applied, and every copy is checked again before it replaces
    // anything. The installed settings, which hold the key, stay as they are.
    const CString publicKey = ReadPublicKeySetting(job.installedSettings);
    PackageCheck check;
    if (!publicKey.IsEmpty()) {
        check = CheckSignedPackage(result.updatePath, publicKey,
                                   ReadPackageVersionIdAt(result.updatePath), fileList, folderList,
                                   listing.report);
        if (!check.accepted) {
            result.refusal = check.refusal;
            result.packageIdAfter = ReadPackageVersionIdAt(result.updatePath);
            return;
        }
    }
    const SignedFiles signedFiles(result.updatePath, check.manifest);
    if (check.accepted)
        options.verifier = &signedFiles;
    DiskActions actions(GetModulePath(), options);
    CopyWalk walk{actions, result.report, check.accepted ? job.installedSettings : CString()};
    CopyFileEntries(files, result.updatePath, job.launcherFolder, walk);

    // A package may bring the installed settings file and with it another
    // update folder, but never cut the launcher off from all updates or
    // silence its log: what the new file lacks of those comes back at once.
    RestoreKeptSettings(job.installedSettings, kept);

    // Only now: the files just copied may have brought a new installed
    // settings file, and with it another package settings file. A package
    // gone meanwhile has no folder list to read (its default "none" would
    // make a folder of that name); the run is then left unfinished.
    if (PackageSettingsReachable(job.installedSettings))
        CopyFolderEntries(FolderEntries(ReadPackageFolderList(job.installedSettings)),
                          result.updatePath, job.launcherFolder, walk);

    result.packageIdAfter = ReadPackageVersionIdAt(result.updatePath);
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
                                   const CString& installedSettings) {
    std::unique_ptr<CDlgUpdateBox> box(new CDlgUpdateBox());
    // Lets the box paint before the first copy.
    PumpMessagesFor(250);

    RunProgress progress(GetCurrentThreadId(), launcherFolder);
    CopyJob job{launcherFolder, installedSettings, progress, {}, nullptr};
    {
        // The copy runs beside, the box keeps answering meanwhile.
        CWorkerThread worker;
        BoxRefresh refresh{*box, progress};
        if (worker.Start(RunCopyJob, &job))
            PumpMessagesUntilSignaled(worker.Handle(), RefreshBox, &refresh);
        else
            RunCopyJob(&job);
    }
    box.reset();
    if (job.failure)
        std::rethrow_exception(job.failure);
    return job.result;
}
