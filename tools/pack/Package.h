#pragma once
// A package folder and an install folder as the publishers' commands name
// them on the command line, looked at through the launcher's own package
// model (update/package/Package.h).

#include "framework/CString.h"
#include "update/package/Package.h"

#include <string>
#include <vector>

// The file in an update folder that lists the version folders publish made.
extern const char kHistoryName[];

// A folder given on the command line: absolute, with a trailing backslash.
CString FullFolder(const char* path);

// The installed "verid" of installFolder, "none" when missing.
CString InstalledVersionIdOf(const CString& installFolder);

// Every file and folder below root + relative, by its path relative to root
// (a folder's ends in a backslash), in byte order.
std::vector<std::string> ListTree(const CString& root, const CString& relative = CString());

// A package and the install folder its launcher would copy it into: the
// package as read, the installed id, and the run's walk, recorded.
struct PackageAtInstall {
    Package package;
    CString install;
    CString installedId;
    PackagePlan plan;
};
PackageAtInstall LookAt(const char* packageFolder, const char* installFolder);

// A path inside the install folder, shown relative to it; others as they are.
CString Shown(const CString& path, const CString& installFolder);
