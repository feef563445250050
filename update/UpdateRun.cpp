#include "update/UpdateRun.h"

#include "framework/MessagePump.h"
#include "framework/ModulePath.h"
#include "settings/UpdateSettings.h"
#include "update/CopyEngine.h"
#include "update/DiskActions.h"
#include "update/DlgUpdateBox.h"
#include "update/UpdateList.h"

#include <memory>

namespace {

void RecordEntry(CopyReport& report, const char* list, const CString& entry) {
    CopyEvent event;
    event.step = CopyStep::Entry;
    event.list = list;
    event.path = entry;
    report.Add(event);
}

} // namespace

UpdateRunResult RunAutomatedUpdate(const CString& launcherFolder,
                                   const CString& installedSettings) {
    std::unique_ptr<CDlgUpdateBox> box(new CDlgUpdateBox());
    // The only time during the run that the box gets to paint.
    PumpMessagesFor(250);

    UpdateRunResult result;
    // Read once: the folder entries below still come from this folder even
    // when the files have replaced the installed settings.
    result.updatePath = ReadUpdatePath(installedSettings);
    const KeptSettings kept = ReadKeptSettings(installedSettings);
    DiskActions actions(GetModulePath());
    CopyWalk walk{actions, result.report};
    char workBuffer[kUpdateListBufferSize];

    const CStringArray files = SplitUpdateList(ReadPackageFileList(installedSettings),
                                               kFileListBound, workBuffer, sizeof(workBuffer));
    for (int i = 0; i < files.GetSize(); ++i) {
        RecordEntry(result.report, "files", files[i]);
        CopyMatchingFiles(result.updatePath + files[i], launcherFolder, true, walk);
    }

    // A package may bring the installed settings file and with it another
    // update folder, but never cut the launcher off from all updates or
    // silence its log: what the new file lacks of those comes back at once.
    RestoreKeptSettings(installedSettings, kept);

    // Only now: the files just copied may have brought a new installed
    // settings file, and with it another package settings file.
    const CStringArray folders = SplitUpdateList(ReadPackageFolderList(installedSettings),
                                                 kFolderListBound, workBuffer, sizeof(workBuffer));
    for (int i = 0; i < folders.GetSize(); ++i) {
        RecordEntry(result.report, "dirs", folders[i]);
        CopyFolderTree(result.updatePath + folders[i], launcherFolder, walk);
    }

    result.packageIdAfter = ReadPackageVersionIdAt(result.updatePath);
    box.reset();
    return result;
}
