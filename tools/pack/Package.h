#pragma once
// A package folder as the launcher sees it: its settings read and its lists
// split as the launcher reads and splits them, and the walk that the
// launcher's update would make into an install folder, recorded instead of
// carried out.

#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "update/copy/CopyReport.h"

#include <string>
#include <vector>

struct Package {
    CString folder; // absolute, with a trailing backslash: the update path
    bool hasSettings = false;
    CString packageId;  // "none" when missing
    CString filesValue; // as read, at most 1023 bytes
    CString dirsValue;
    CStringArray files; // the entries the run takes
    CStringArray dirs;
    bool skipUnchanged = false;
};

Package ReadPackage(const CString& folder);

struct PackagePlan {
    CopyReport report;
    unsigned long long bytes = 0; // what the run would copy
};

// The run's walk of the package into installFolder (with a trailing
// backslash), with actions that change nothing.
PackagePlan PlanPackage(const Package& package, const CString& installFolder);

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
