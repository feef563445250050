#pragma once
// A package folder and an install folder as the publishers' commands name
// them on the command line, looked at through the launcher's own package
// model (update/package/Package.h).

#include "framework/CString.h"
#include "settings/InstalledSettings.h"
#include "tools/pack/base/WebRead.h"
#include "update/package/Package.h"

#include <memory>
#include <string>
#include <vector>

// The file in an update folder that lists the version folders publish made.
extern const char kHistoryName[];

// A folder given on the command line: absolute, with a trailing backslash.
CString FullFolder(const char* path);

// "NAME FOLDER: no such folder" when folder (named NAME on the command line)
// is not a folder; empty when it is.
CString MissingFolder(const char* name, const CString& folder);

// Every file and folder below root + relative, by its path relative to root
// (a folder's ends in a backslash), in byte order.
std::vector<std::string> ListTree(const CString& root, const CString& relative = CString());

// A package and the install folder its launcher would copy it into: the
// installed settings as the launcher reads them, the package as read, and
// the run's walk, recorded (none when the package settings cannot be found).
struct PackageAtInstall {
    Package package;
    CString install;
    InstalledSettings installed;
    CString installedId;
    bool walked = false; // a package was found to walk
    PackagePlan plan;
    // The source read (a folder or an address) when the update path names
    // several or an address; unreachable says why none answered.
    CString source;
    CString unreachable;
    // A package read from a web server, whose listing the walk takes.
    std::shared_ptr<WebRead> web;
};
// The package in updatePath (a folder or an address), or with none given,
// from the sources the installed settings name, as the launcher in install
// finds it.
PackageAtInstall LookAt(const CString& install, const CString* updatePath = nullptr);

// The package's settings from address, read through web as a launcher reads
// them; false, with why, when the server does not answer with them.
bool ReadWebSettings(WebRead& web, const CString& address, unsigned long boundMs, Package& package,
                     CString& why);

// Whether this program can make a file in folder, as a run must: one of the
// launcher's temporary names is made there and gone at once (deleted on
// close, so it never outlives the program). error gets the system's code.
bool CanWriteIn(const CString& folder, unsigned long& error);

// A path inside the install folder, shown relative to it; others as they are.
CString Shown(const CString& path, const CString& installFolder);
