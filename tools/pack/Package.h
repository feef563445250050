#pragma once
// A package folder as the launcher sees it: its settings read and its lists
// split as the launcher reads and splits them, and the walk that the
// launcher's update would make into an install folder, recorded instead of
// carried out.

#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "update/CopyReport.h"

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

// A path inside the install folder, shown relative to it; others as they are.
CString Shown(const CString& path, const CString& installFolder);
