#pragma once
// Signed packages: a launcher whose installed settings hold "publickey"
// applies a package only when its signature file verifies with that key and
// covers, as they are, the package's id, lists and settings, every file its
// run would copy and no file it would not; the run then copies exactly what
// was signed and counts as whole only once every signed file arrived.

#include "framework/CString.h"
#include "settings/InstalledSettings.h"
#include "update/copy/CopyReport.h"
#include "update/copy/DiskActions.h"
#include "update/package/Package.h"
#include "update/package/PackageManifest.h"

#include <set>
#include <string>

// A signature file is small; a larger one is not one.
constexpr int kPackageSignatureLimit = 16 * 1024 * 1024;

// The refusal of a package whose sequence is below the one the install applied.
extern const char kOlderThanApplied[];
// The refusal of a package that comes with the sequence the install applied
// last but is not the package applied with it.
extern const char kSequenceTaken[];

struct PackageCheck {
    bool accepted = false;
    CString refusal; // why the package is not applied
    PackageManifest manifest;
    // The SHA-256 of the signed text: recorded with the sequence, so that
    // only this very package may come again with it.
    CString signedHash;
    // The folders the signed files go into, and the folders above them,
    // folded and without a trailing backslash.
    std::set<std::string> folders;
};

// Why the package as read is not the one manifest signs: its id, lists,
// skipunchanged, prune, rings, rollout or required differ, a list entry steps out of the
// folder, or, when product is not empty, it is signed for another product.
// Empty when it is the one signed. The signature itself is not looked at.
CString SettingsRefusal(const Package& package, const PackageManifest& manifest,
                        const CString& product);

// A package as the run read it is checked in two halves, against its
// signature file and the installed key, product and sequence. The first reads
// the signature file once and holds it against the installed key, product and
// sequence and the package's settings as read: a refusal there needs no look
// at a file, and so no box; and it comes before anything else is judged.
PackageCheck CheckSignedSettings(const Package& package, const InstalledSettings& installed);
// The second holds the walk a run would make (recorded, not carried out)
// against an accepted first half, and refuses it or fills its folders.
void CheckSignedWalk(const Package& package, const CopyReport& plannedWalk, PackageCheck& check);

// The files of a checked package, by their names in the update folder: what
// each copy must hold and where copies go.
class SignedFiles : public CopyVerifier {
public:
    SignedFiles(const CString& updatePath, const PackageCheck& check)
        : m_updatePath(updatePath), m_check(check) {}
    bool Expected(const CString& source, FileContent& content) const override;
    bool NeedsFolder(const CString& folder) const override;

private:
    CString m_updatePath;
    const PackageCheck& m_check;
};

// Adds a failure to report for every signed file its walk did not bring (the
// installed settings file, which such a launcher keeps, counts as brought).
void ReportSignedFilesNotArrived(const PackageCheck& check, const CString& updatePath,
                                 CopyReport& report);
