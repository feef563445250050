#pragma once
// The two "options.ini" files, section "update": the installed one beside the
// launcher ("updatepath", "verid") and the package one in the update folder
// ("verid", "files", "dirs"; never written). Every call reads the file anew.
//
// installedSettings is the installed file's path. The package file is found
// through it on every call, so an installed file replaced during a run leads
// the next package read to the update folder that the new file names.

#include "framework/CString.h"

// The installed settings file of a launcher in launcherFolder.
CString InstalledSettingsPath(const CString& launcherFolder);

// "updatepath", ending in a backslash when not empty; empty when missing.
CString ReadUpdatePath(const CString& installedSettings);
// Installed "verid", or "none".
CString ReadInstalledVersionId(const CString& installedSettings);
// Package "verid", or "none".
CString ReadPackageVersionId(const CString& installedSettings);
// Package "files", or "none".
CString ReadPackageFileList(const CString& installedSettings);
// Package "dirs", or "none".
CString ReadPackageFolderList(const CString& installedSettings);
// Records the installed "verid"; the outcome is not examined.
void WriteInstalledVersionId(const CString& installedSettings, const CString& versionId);

// The package settings file that installedSettings leads to can be found.
// A package in an update folder that went (a share gone) cannot: its keys
// then read as their defaults, which a run must not take for the package's.
// With an empty update path, where the platform looks for the bare name is
// its own business, and the answer is true.
bool PackageSettingsReachable(const CString& installedSettings);

// Package "skipunchanged" is "1": files whose destination has their size and
// last write time are left alone.
bool ReadPackageSkipUnchanged(const CString& installedSettings);

// The package settings file in updatePath (as ReadUpdatePath gives it), read
// as the functions above read it: the package a run copied from, read again
// after the run, or a package that a publisher looks at.
CString ReadPackageVersionIdAt(const CString& updatePath);
CString ReadPackageFileListAt(const CString& updatePath);
CString ReadPackageFolderListAt(const CString& updatePath);
bool ReadPackageSkipUnchangedAt(const CString& updatePath);
// The package settings file's name, "options.ini".
extern const char kSettingsFileName[];

// "publickey" of the installed settings file (base64); empty when missing:
// then packages are applied unsigned.
CString ReadPublicKeySetting(const CString& installedSettings);

// "log" of the installed settings file as written; empty when missing.
CString ReadLogSetting(const CString& installedSettings);

// The installed settings that keep a launcher reachable and its runs told:
// a package that replaces the installed file must not drop them.
struct KeptSettings {
    bool hasUpdatePath = false;
    CString updatePath; // as written
    bool hasLog = false;
    CString log;
};
KeptSettings ReadKeptSettings(const CString& installedSettings);
// Writes back each kept key that the installed file no longer has. A key that
// the file names itself, empty or not, stays as it is.
void RestoreKeptSettings(const CString& installedSettings, const KeptSettings& kept);
