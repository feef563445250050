#pragma once
// The package options.ini in the update folder, read once per run into a
// value; the launcher never writes it, the publishers' tool writes it whole.

#include "framework/CString.h"

struct PackageSettings {
    // The file can be found. A package in an update folder that went (a share
    // gone) cannot: its keys then read as their defaults, which a run must
    // not take for the package's. With an empty update path, where the
    // platform looks for the bare name is its own business: found.
    bool found = false;
    CString versionId; // "verid", or kNoValue
    CString files;     // "files" as read (at most kListValueLimit bytes), or kNoValue
    CString dirs;      // "dirs" likewise
    // "skipunchanged" is "1": files whose destination has their size and last
    // write time are left alone.
    bool skipUnchanged = false;
    // "prune" is "1": once the package lands whole, the files the package
    // applied before it delivered and this one does not are removed.
    bool prune = false;
    // "rings" and "rollout" as written, when the file names them: who takes
    // the package (update/package/Admission decides).
    bool hasRings = false;
    CString rings;
    bool hasRollout = false;
    CString rollout;
    // "required" is "1": a run of the package that does not complete keeps
    // the program from starting. Any other value reads as not required.
    bool required = false;
};

// The package settings file in updatePath (as InstalledSettings gives it; an
// empty one leaves the bare name, which the profile functions look for in
// their own default folder).
PackageSettings ReadPackageSettings(const CString& updatePath);

// The package's "verid" alone: read again after a run, to tell whether the
// package changed under it.
CString ReadPackageVersionId(const CString& updatePath);

// The package's "dirs" alone, read again after the files (which may have
// brought another update folder); false when the package settings file
// cannot be found, and dirs is then left alone.
bool ReadPackageFolderList(const CString& updatePath, CString& dirs);

// The text of a package settings file that names the id and the lists of
// settings, "skipunchanged=1" and "prune=1" when they are on, the rings and rollout it
// has, and "required=1" when it is on.
CString FormatPackageSettings(const PackageSettings& settings);

// The package settings file in updatePath.
CString PackageSettingsPath(const CString& updatePath);
