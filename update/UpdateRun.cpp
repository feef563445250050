#include "update/UpdateRun.h"

#include "app/MessagePump.h"
#include "settings/ModulePath.h"
#include "settings/PathStrings.h"
#include "settings/UpdateSettings.h"
#include "update/CopyEngine.h"
#include "update/DlgUpdateBox.h"
#include "update/UpdateList.h"

#include <memory>

namespace {

// The folder of the running executable, with a trailing backslash; never the
// current folder.
CString LauncherFolder() {
    CString modulePath;
    MakeModulePath(modulePath, "");
    CString folder;
    CString name;
    SplitPath(modulePath, folder, name);
    return folder;
}

} // namespace

void RunAutomatedUpdate() {
    std::unique_ptr<CDlgUpdateBox> box(new CDlgUpdateBox(nullptr));
    // The only time during the run that the box gets to paint.
    PumpMessagesFor(250);

    // Read once: the folder entries below still come from this folder even
    // when the files have replaced the installed settings.
    const CString updatePath = ReadUpdatePath();
    const CString targetFolder = LauncherFolder();
    char workBuffer[kUpdateListBufferSize];

    const CStringArray files =
        SplitUpdateList(ReadPackageFileList(), kFileListBound, workBuffer, sizeof(workBuffer));
    for (int i = 0; i < files.GetSize(); ++i)
        CopyMatchingFiles(updatePath + files[i], targetFolder, true);

    // Only now: the files just copied may have brought a new installed
    // settings file, and with it another package settings file.
    const CStringArray folders =
        SplitUpdateList(ReadPackageFolderList(), kFolderListBound, workBuffer, sizeof(workBuffer));
    for (int i = 0; i < folders.GetSize(); ++i)
        CopyFolderTree(updatePath + folders[i], targetFolder);

    box.reset();
}
