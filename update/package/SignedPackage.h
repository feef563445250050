#pragma once
// Signed packages: a launcher whose installed settings hold a public key
// applies a package only when the package's signature file verifies with
// that key and covers the package's id, its lists and every file its run
// would copy, as they are; and every copy is checked against it again before
// it replaces anything.

#include "framework/CString.h"
#include "update/copy/CopyReport.h"
#include "update/copy/DiskActions.h"
#include "update/package/Package.h"
#include "update/package/PackageManifest.h"

// The files of a signed package, by their names in the update folder.
class SignedFiles : public CopyVerifier {
public:
    SignedFiles(const CString& updatePath, const PackageManifest& manifest)
        : m_updatePath(updatePath), m_manifest(manifest) {}
    // The copy has the size and SHA-256 that were signed for source.
    bool Holds(const CString& source, const CString& copy) const override;
    // Why source may not be copied as it is; empty when it may.
    CString Refusal(const CString& source) const;

private:
    // What was signed for source, a path in the update folder; null when
    // nothing was.
    const ManifestFile* SignedEntry(const CString& source) const;
    static bool Matches(const ManifestFile& signedFile, const CString& copy);

    CString m_updatePath;
    PackageManifest m_manifest;
};

struct PackageCheck {
    bool accepted = false;
    CString refusal; // why the package is not applied
    PackageManifest manifest;
};

// The package, with the id and lists the run read and the walk it would
// make (recorded, not carried out), against its signature file and the
// installed public key (base64).
PackageCheck CheckSignedPackage(const Package& package, const CString& publicKey,
                                const CopyReport& plannedWalk);
