#pragma once
// What a package folder holds that the launcher would silently do otherwise
// than its publisher means: every finding with its severity, what it is
// about, and what the launcher will do.

#include "framework/CString.h"
#include "update/copy/DiskActions.h"
#include "update/package/Package.h"

#include <vector>

enum class Severity { Error, Warning, Note };

struct Finding {
    Severity severity = Severity::Note;
    CString subject; // a key, or a list entry as written
    CString problem;
    CString consequence; // what the launcher does with it
};

// installFolder: where the package is thought to land (with a trailing
// backslash), for the paths that would not fit there.
std::vector<Finding> LintPackage(const CString& packageFolder, const CString& installFolder);
// The same of a package as read (one from a web server, listed from its
// index), whose options.ini lies at settingsFile; verifier names each
// file's content where the package is not on a disk.
std::vector<Finding> LintPackage(const Package& package, const CString& settingsFile,
                                 const CString& installFolder,
                                 const CopyVerifier* verifier = nullptr);

// What the installed options.ini in installFolder (with a trailing backslash)
// holds that the launcher reads otherwise than its writer likely means.
std::vector<Finding> LintInstalledSettings(const CString& installFolder);

const char* SeverityName(Severity severity);
