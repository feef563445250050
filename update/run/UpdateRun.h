#pragma once
// The automated update run, started by the update check when the package's
// version id differs from the installed one.

#include "framework/CString.h"
#include "settings/InstalledSettings.h"
#include "update/copy/CopyReport.h"
#include "update/copy/DiskActions.h"
#include "update/package/Package.h"
#include "update/package/SignedPackage.h"
#include "update/prune/DeliveredFiles.h"
#include "update/web/WebPackage.h"

struct UpdateRunResult {
    // The id the run was checked and copied for: with a public key, the
    // signed one.
    CString packageId;
    CopyReport report;      // every step of the copy
    CString packageIdAfter; // the package's id, read again after the copy
    CString refusal;        // why the package was not applied at all, if it was not
    // With a public key, the checked package's sequence: recorded with its id.
    unsigned long long sequence = 0;
    CString signedHash;
    // The installed settings as the run leaves them: read again when the
    // package replaced their file.
    InstalledSettings installedAfter;
    // A package with prune: what the run delivered, for the removal that
    // follows a run that landed whole.
    bool prune = false;
    Delivered delivered;
};

// Shows the progress box, copies every "files" entry and then every "dirs"
// entry of package into launcherFolder (with a trailing backslash), and
// deletes the box. A copy that fails is passed over and recorded in the
// result. With a public key installed, signedSettings is the accepted first
// half of the package's check (CheckSignedSettings); the run makes the second.
// Files that still match their source are taken from staged when it is set.
// beforeCopy, when set, is told of each file before it is copied. A package
// read from a web server (package.remote) comes with web, which downloads
// its files: a file whose installed content is the indexed one stays.
UpdateRunResult RunAutomatedUpdate(const CString& launcherFolder,
                                   const InstalledSettings& installed, const Package& package,
                                   const PackageCheck* signedSettings,
                                   const StagedCopies& staged = {}, CopyHook beforeCopy = nullptr,
                                   CWebPackage* web = nullptr);
