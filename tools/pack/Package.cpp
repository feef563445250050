/*
 * Resolves the folders given to the commands and looks at them through the launcher's package
 * model. LookAt makes both folders absolute, reads the package and the installed id, and then
 * plans the copy from the two, so that a command works from one result. ListTree collects paths
 * through AddTree, which calls itself for each subfolder, and sorts them once at the end.
 */
#include "tools/pack/Package.h"

#include "framework/FileFind.h"
#include "system/PathStrings.h"
#include "settings/InstalledSettings.h"

#include <windows.h>

#include <algorithm>

const char kHistoryName[] = "loader-pack.history";

CString FullFolder(const char* path) {
    char full[MAX_PATH];
    // The call returns 0 on failure and the size it needs when the buffer is too small; in both
    // cases the path is used as it was given.
    const DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return AddTrailingBackslash(path);
    return AddTrailingBackslash(full);
}

CString InstalledVersionIdOf(const CString& installFolder) {
    return ReadInstalledSettings(InstalledSettingsPath(installFolder)).versionId;
}

CString Shown(const CString& path, const CString& installFolder) {
    CString relative;
    return RelativePath(path, installFolder, relative) ? relative : path;
}

namespace {

void AddTree(const CString& root, const CString& relative, std::vector<std::string>& paths) {
    CFileFind find;
    BOOL more = find.FindFile(root + relative + "*");
    while (more) {
        // Moves on before the name is read and tells whether another entry follows, so the last
        // entry is handled with more already false.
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
    // The comparisons in Publish.cpp use binary_search and set_union on these lists, which need
    // this order.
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
