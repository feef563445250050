#include "tools/pack/Package.h"

#include "framework/FileFind.h"
#include "system/PathStrings.h"
#include "settings/UpdateSettings.h"
#include "update/package/PackageWalk.h"
#include "update/copy/PlanActions.h"
#include "update/package/UpdateList.h"

#include <windows.h>

#include <algorithm>

Package ReadPackage(const CString& folder) {
    Package package;
    package.folder = AddTrailingBackslash(folder);
    package.hasSettings =
        GetFileAttributesA(package.folder + kSettingsFileName) != INVALID_FILE_ATTRIBUTES;
    package.packageId = ReadPackageVersionIdAt(package.folder);
    package.filesValue = ReadPackageFileListAt(package.folder);
    package.dirsValue = ReadPackageFolderListAt(package.folder);
    package.skipUnchanged = ReadPackageSkipUnchangedAt(package.folder);
    char workBuffer[kUpdateListBufferSize];
    package.files =
        SplitUpdateList(package.filesValue, kFileListBound, workBuffer, sizeof(workBuffer));
    package.dirs =
        SplitUpdateList(package.dirsValue, kFolderListBound, workBuffer, sizeof(workBuffer));
    return package;
}

PackagePlan PlanPackage(const Package& package, const CString& installFolder) {
    PackagePlan plan;
    PlanActions actions(package.skipUnchanged);
    actions.AssumeFolder(installFolder);
    CopyWalk walk{actions, plan.report};
    CopyFileEntries(package.files, package.folder, installFolder, walk);
    CopyFolderEntries(package.dirs, package.folder, installFolder, walk);
    plan.bytes = actions.Bytes();
    return plan;
}

CString FullFolder(const char* path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return AddTrailingBackslash(path);
    return AddTrailingBackslash(full);
}

CString InstalledVersionIdOf(const CString& installFolder) {
    return ReadInstalledVersionId(InstalledSettingsPath(installFolder));
}

CString Shown(const CString& path, const CString& installFolder) {
    const int length = installFolder.GetLength();
    return path.GetLength() > length && path.Left(length) == installFolder ? path.Mid(length)
                                                                           : path;
}

namespace {

void AddTree(const CString& root, const CString& relative, std::vector<std::string>& paths) {
    CFileFind find;
    BOOL more = find.FindFile(root + relative + "*");
    while (more) {
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        if (name == "." || name == "..")
            continue;
        if (find.IsDirectory()) {
            paths.push_back((relative + name + "\\").GetString());
            AddTree(root, relative + name + "\\", paths);
        } else {
            paths.push_back((relative + name).GetString());
        }
    }
}

} // namespace

std::vector<std::string> ListTree(const CString& root, const CString& relative) {
    std::vector<std::string> paths;
    AddTree(root, relative, paths);
    std::sort(paths.begin(), paths.end());
    return paths;
}

PackageAtInstall LookAt(const char* packageFolder, const char* installFolder) {
    PackageAtInstall look;
    look.package = ReadPackage(FullFolder(packageFolder));
    look.install = FullFolder(installFolder);
    look.installedId = InstalledVersionIdOf(look.install);
    look.plan = PlanPackage(look.package, look.install);
    return look;
}
