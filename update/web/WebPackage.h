#pragma once
// A package on a web server, read once per start: its options.ini (written
// to a folder of the launcher's own in the install, ~ldr.web, and read there
// by the same settings reader as on a share), then its signature file or its
// index, held in memory. The walk lists the package from the index (or from
// the signed manifest), and each file it copies is downloaded into the
// checked copy, never more than its indexed size; one cut off is kept in
// ~ldr.web and goes on from there at the next attempt.

#include "framework/CString.h"
#include "update/copy/CheckedCopy.h"
#include "update/copy/DiskActions.h"
#include "update/copy/IndexListing.h"
#include "update/package/Package.h"
#include "update/package/PackageManifest.h"
#include "update/web/WebFolder.h"
#include "web/WebAddress.h"
#include "web/WebResult.h"
#include "web/WebSession.h"

#include <memory>
#include <string>

// The longest package options.ini read from a web server, and index.
constexpr unsigned long long kWebSettingsLimit = 64 * 1024;
constexpr unsigned long long kWebIndexLimit = 16 * 1024 * 1024;

// The longest wait for a byte of a download: a server silent for longer
// ends the run.
constexpr unsigned long kDownloadStallMs = 30000;

class CWebPackage {
public:
    // address: as "updatepath" names it; answerBoundMs bounds the answer to
    // each request, stallBoundMs each wait for a byte of a download.
    CWebPackage(const CString& launcherFolder, const CString& address, unsigned long answerBoundMs,
                unsigned long stallBoundMs = kDownloadStallMs);
    CWebPackage(const CWebPackage&) = delete;
    CWebPackage& operator=(const CWebPackage&) = delete;

    // Reads the package's options.ini; false, with why, when the server does
    // not answer with it. package is the package as read, remote.
    bool ReadSettings(Package& package, CString& why);

    bool Secure() const { return m_address.secure; }
    // The package's options.ini as the server sent it.
    const std::string& SettingsText() const { return m_settingsText; }

    // Reads the signature file into package (a key is installed). False,
    // with why, when the server does not answer; missing is then true for
    // a file the server says it does not have.
    bool ReadSignature(Package& package, CString& why, bool& missing);
    // Reads the index (none is installed) and holds it against the package's
    // options.ini. False, with why, as above; refused is then true when the
    // index is missing, damaged or not the package's.
    bool ReadIndex(Package& package, CString& why, bool& refused);
    // Lists the package from the signed manifest (a key is installed, and
    // the signature was accepted): its files are all there is.
    bool UseSignedManifest(Package& package, const PackageManifest& manifest, CString& why);

    // Expected content of every file the package's listing holds, for the
    // plan and the run of an unsigned package.
    const CopyVerifier& IndexedFiles() const { return *m_indexed; }
    // Downloads the package's files.
    ContentFeed& Downloads() { return *m_downloads; }

private:
    // One of the package's own files beside options.ini, read whole up to
    // limit bytes within the answer bound.
    WebResult ReadPackageFile(const char* name, unsigned long long limit, std::string& content);
    bool Listing(Package& package, const PackageManifest& manifest, CString& why);

    CString m_launcherFolder;
    CString m_text;
    std::string m_settingsText;
    WebAddress m_address;
    bool m_addressUsable = false;
    CString m_addressProblem;
    unsigned long m_answerBoundMs;
    unsigned long m_stallBoundMs;
    CWebSession m_session;
    CString m_root; // the folder the package's files are named below
    PackageManifest m_manifest;
    std::unique_ptr<IndexListing> m_listing;
    std::unique_ptr<CopyVerifier> m_indexed;
    std::unique_ptr<ContentFeed> m_downloads;
};
