#pragma once
// A package on a web server as the publishers' commands read it: through
// the launcher's own reading (update/web/WebPackage: settings, then the
// signature or the index, each once), with a folder of this run's own for
// what the reading keeps, removed when the run ends.

#include "framework/CString.h"
#include "settings/InstalledSettings.h"
#include "update/package/Package.h"
#include "update/web/WebPackage.h"

#include <memory>

// A folder of this run's own below the user's temporary folder; gone with it.
class CToolFolder {
public:
    CToolFolder();
    ~CToolFolder();
    CToolFolder(const CToolFolder&) = delete;
    CToolFolder& operator=(const CToolFolder&) = delete;
    // With a trailing backslash.
    const CString& Path() const { return m_path; }

private:
    CString m_path;
};

struct WebRead {
    CToolFolder folder;
    std::unique_ptr<CWebPackage> web;
    // The listing (signature or index) could not be read or was refused:
    // why, and whether the launcher refuses the package for it (else it
    // counts the server as unreachable).
    CString problem;
    bool refused = false;
};

// Reads the listing of a package whose settings web read, as a launcher with
// installed does: the signature (checked with the installed key) whose
// manifest lists it, or without a key its index.
void ReadWebListing(WebRead& read, Package& package, const InstalledSettings& installed);
