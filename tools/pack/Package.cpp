#include "tools/pack/Package.h"

#include "system/PathStrings.h"
#include "settings/InstalledSettings.h"

#include <windows.h>

#include <algorithm>

CString FullFolder(const char* path) {
    char full[MAX_PATH];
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

void AddTree(const std::string& root, const std::string& relative,
             std::vector<std::string>& paths) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((root + relative + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            paths.push_back(relative + name + "\\");
            AddTree(root, relative + name + "\\", paths);
        } else {
            paths.push_back(relative + name);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

} // namespace

std::vector<std::string> ListTree(const CString& root, const CString& relative) {
    std::vector<std::string> paths;
    AddTree(root.GetString(), relative.GetString(), paths);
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
