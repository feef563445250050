#include "update/UpdateRun.h"

#include "framework/MessagePump.h"
#include "settings/UpdateSettings.h"
#include "update/CopyEngine.h"
#include "update/DlgUpdateBox.h"
#include "update/UpdateList.h"

#include <memory>

void RunAutomatedUpdate(const CString& launcherFolder, const CString& installedSettings) {
    std::unique_ptr<CDlgUpdateBox> box(new CDlgUpdateBox());
    // The only time during the run that the box gets to paint.
    PumpMessagesFor(250);

    // Read once: the folder entries below still come from this folder even
    // when the files have replaced the installed settings.
    const CString updatePath = ReadUpdatePath(installedSettings);
    char workBuffer[kUpdateListBufferSize];

    const CStringArray files = SplitUpdateList(ReadPackageFileList(installedSettings),
                                               kFileListBound, workBuffer, sizeof(workBuffer));
    for (int i = 0; i < files.GetSize(); ++i)
        CopyMatchingFiles(updatePath + files[i], launcherFolder, true);

    // Only now: the files just copied may have brought a new installed
    // settings file, and with it another package settings file.
    const CStringArray folders = SplitUpdateList(ReadPackageFolderList(installedSettings),
                                                 kFolderListBound, workBuffer, sizeof(workBuffer));
    for (int i = 0; i < folders.GetSize(); ++i)
        CopyFolderTree(updatePath + folders[i], launcherFolder);

    box.reset();
}
