/*
 * Holds a package against its signature before the run, and the run against it afterwards.
 * CheckSignedSettings verifies the signature and compares settings, product and sequence, leaving
 * a PackageCheck with the manifest. CheckSignedWalk then matches the planned copies with that
 * manifest in both directions and fills the folders. SignedFiles answers from the same
 * PackageCheck, and ReportSignedFilesNotArrived compares a walk's report with it again. Files are
 * matched by their folded paths relative to the update folder.
 */
#include "update/package/SignedPackage.h"

#include "crypto/Base64.h"
#include "crypto/Ecdsa.h"
#include "crypto/Sha256.h"
#include "system/FileInfo.h"
#include "system/PathStrings.h"
#include "system/TextFile.h"
#include "update/copy/CopyRules.h"
#include "update/copy/FileArrival.h"

#include <windows.h>

const char kOlderThanApplied[] = "older than a package already applied";
const char kSequenceTaken[] =
    "its sequence is that of the package already applied, but it is another package";

namespace {

PackageCheck Refused(const CString& refusal) {
    PackageCheck check;
    check.refusal = refusal;
    return check;
}

std::string FolderKey(const CString& folder) {
    return FoldedPath(WithoutTrailingBackslash(folder)).GetString();
}

// An unchanged file counts as copied: the walk came to it, and leaving it out would make a
// repeated run look as if signed files were missing.
bool IsCopied(const CopyEvent& event) {
    return event.step == CopyStep::FileNew || event.step == CopyStep::FileReplaced ||
           event.step == CopyStep::FileUnchanged;
}

// The signed files a walk brought, by their folded relative names.
std::set<std::string> Brought(const CopyReport& walk, const CString& updatePath) {
    std::set<std::string> brought;
    for (const CopyEvent& event : walk.Events()) {
        // A kept settings file is skipped, yet the walk did come to it; without this case
        // CheckSignedWalk would refuse a package that signs one as incomplete.
        const bool kept =
            event.step == CopyStep::Skipped && event.reason == SkipReason::KeptSettings;
        CString relative;
        if ((IsCopied(event) || kept) && RelativePath(event.source, updatePath, relative))
            brought.insert(FoldedPath(relative).GetString());
    }
    return brought;
}

// lstrcmpiA ignores case but stops at the first zero byte and compares by locale rules, so equal
// lengths are asked for too.
bool SameProduct(const CString& left, const CString& right) {
    return left.GetLength() == right.GetLength() && lstrcmpiA(left, right) == 0;
}

} // namespace

CString SettingsRefusal(const Package& package, const PackageManifest& manifest,
                        const CString& product) {
    if (!(manifest.versionId == package.settings.versionId))
        return "the package's id differs from the signed one";
    if (!(manifest.files == package.settings.files) || !(manifest.dirs == package.settings.dirs))
        return "the package's lists differ from the signed ones";
    if (manifest.skipUnchanged != package.settings.skipUnchanged)
        return "the package's skipunchanged differs from the signed one";
    if (manifest.prune != package.settings.prune)
        return "the package's prune differs from the signed one";
    if (manifest.hasRings != package.settings.hasRings ||
        !(manifest.rings == package.settings.rings))
        return "the package's rings differ from the signed ones";
    if (manifest.hasRollout != package.settings.hasRollout ||
        !(manifest.rollout == package.settings.rollout))
        return "the package's rollout differs from the signed one";
    if (manifest.required != package.settings.required)
        return "the package's required differs from the signed one";
    // A matching signed list is not enough: an entry such as "..\other" joined to the update path
    // would lead the walk out of the update folder.
    for (const CStringArray* list : {&package.files, &package.dirs}) {
        for (int i = 0; i < list->GetSize(); ++i) {
            if (HasRelativeStep((*list)[i]))
                return "the list entry \"" + (*list)[i] + "\" has a \".\", \"..\" or \"/\" step";
        }
    }
    // An install without a product takes a package signed for any product or none; one with a
    // product also refuses a package that names none.
    if (!product.IsEmpty() && !SameProduct(manifest.product, product))
        return manifest.product.IsEmpty()
                   ? "the package is signed for no product, the install is " + product
                   : "the package is signed for " + manifest.product + ", the install is " +
                         product;
    return CString();
}

namespace {

// Why a file the walk would copy may not be copied as it is; empty when it
// may. A download is checked as it arrives: nothing is there to look at before.
CString FileRefusal(const CString& source, const CString& updatePath,
                    const PackageManifest& manifest, bool remote) {
    CString relative;
    if (!RelativePath(source, updatePath, relative))
        return source + " lies outside the update folder";
    const ManifestFile* signedFile = manifest.Find(relative);
    if (signedFile == nullptr)
        return source + " is not covered by the signature";
    FileContent expected;
    expected.size = signedFile->size;
    expected.sha256 = signedFile->sha256;
    if (!remote && JudgeArrival(source, expected) != Arrival::Whole)
        return source + " differs from what was signed";
    return CString();
}

// Climbs from a copied file upwards: "C:\App\img\a.png" adds "C:\App\img", then "C:\App" and so
// on. A parent already in the set ends the climb, since the climb that added it went on to the
// folders above.
void AddFolders(const CString& destination, std::set<std::string>& folders) {
    CString folder = destination;
    for (;;) {
        CString parent;
        CString name;
        SplitPath(WithoutTrailingBackslash(folder), parent, name);
        if (parent.IsEmpty() || name.IsEmpty() || !folders.insert(FolderKey(parent)).second)
            return;
        folder = parent;
    }
}

} // namespace

// The signature is verified before any manifest value is compared, as until then the manifest is
// only what the file claims. Each refusal is a fresh PackageCheck from Refused, so it carries the
// reason but no manifest or hash.
PackageCheck CheckSignedSettings(const Package& package, const InstalledSettings& installed) {
    const CString& updatePath = package.updatePath;
    if (installed.publicKey.IsEmpty())
        return Refused("the installed publickey is empty, so no package can be trusted");
    Bytes key;
    if (!Base64Decode(installed.publicKey, key) || key.size() != 65)
        return Refused("the installed publickey is not a public key");
    CString content = package.signatureFile;
    if (package.remote
            ? !package.signatureRead
            : !ReadWholeFile(updatePath + kSignatureFileName, kPackageSignatureLimit, content))
        return Refused("the package has no signature file " + CString(kSignatureFileName));
    PackageCheck check;
    CString signedText;
    CString signature;
    Bytes signatureBytes;
    if (!ParseSignatureFile(content, check.manifest, signedText, signature) ||
        !Base64Decode(signature, signatureBytes))
        return Refused("the package's signature file is damaged");
    if (!EcdsaVerify(key, signedText.GetString(), static_cast<size_t>(signedText.GetLength()),
                     signatureBytes))
        return Refused("the package's signature does not verify with the installed public key");
    const CString settingsRefusal = SettingsRefusal(package, check.manifest, installed.product);
    if (!settingsRefusal.IsEmpty())
        return Refused(settingsRefusal);
    // This mark has to be caught before the comparisons below, which would take it for an ordinary
    // sequence.
    if (installed.sequence == kUnreadableSequence)
        return Refused("the installed sequence is not a number, so no package can be known to be "
                       "newer");
    // A genuine but older publication put back on the share: a downgrade.
    if (check.manifest.sequence < installed.sequence)
        return Refused(kOlderThanApplied);
    CSha256 hash;
    Sha256Digest digest;
    hash.Update(signedText.GetString(), static_cast<size_t>(signedText.GetLength()));
    if (!hash.IsValid() || !hash.Finish(digest))
        return Refused("the system offers no SHA-256 to record the package by");
    // With sequence 7 installed, 6 has been refused above, 8 passes whatever its hash, and 7
    // passes only when this hash equals the recorded one. An installed 0 skips the hash
    // comparison.
    check.signedHash = HexOf(digest);
    // A sequence is used once: only the package applied with it may repeat it
    // (a run whose id could not be recorded comes again).
    if (installed.sequence != 0 && check.manifest.sequence == installed.sequence &&
        !(check.signedHash == installed.signedHash))
        return Refused(kSequenceTaken);
    check.accepted = true;
    return check;
}

// Copies are checked against the manifest first, then the manifest against the copies: the one
// finds a file that is unsigned or differs, the other a signed file the walk leaves out. The first
// refusal ends the check.
void CheckSignedWalk(const Package& package, const CopyReport& plannedWalk, PackageCheck& check) {
    const CString& updatePath = package.updatePath;
    // Folders gathered from earlier events are dropped with the refusal, so NeedsFolder finds none
    // for a refused package.
    const auto refuse = [&check](const CString& refusal) {
        check.accepted = false;
        check.refusal = refusal;
        check.folders.clear();
    };
    for (const CopyEvent& event : plannedWalk.Events()) {
        if (!IsCopied(event))
            continue;
        const CString refusal =
            FileRefusal(event.source, updatePath, check.manifest, package.remote);
        if (!refusal.IsEmpty())
            return refuse(refusal);
        AddFolders(event.path, check.folders);
    }
    // Nothing less than the whole signed set is installed.
    const std::set<std::string> brought = Brought(plannedWalk, updatePath);
    // The keys of entries are looked up among the folded names from Brought, so both must be
    // folded alike. The disk is asked only for a local package, to tell a missing file from one
    // the walk passes by.
    for (const auto& entry : check.manifest.entries) {
        if (brought.count(entry.first) == 0)
            return refuse(
                updatePath + entry.second.name +
                (!package.remote && KindOf(updatePath + entry.second.name) == PathKind::Missing
                     ? " is signed but missing from the package"
                     : " is signed but the run would not copy it"));
    }
}

bool SignedFiles::Expected(const CString& source, FileContent& content) const {
    CString relative;
    if (!RelativePath(source, m_updatePath, relative))
        return false;
    const ManifestFile* signedFile = m_check.manifest.Find(relative);
    if (signedFile == nullptr)
        return false;
    content.size = signedFile->size;
    content.sha256 = signedFile->sha256;
    return true;
}

// Answers from the folders CheckSignedWalk filled, so that check has to come first. The
// PackageCheck is held by reference and must outlive this object.
bool SignedFiles::NeedsFolder(const CString& folder) const {
    return m_check.folders.count(FolderKey(folder)) != 0;
}

// A file that did not come has no destination here, so path and source both name it in the update
// folder. The events added do not count as brought: a second call would add them again.
void ReportSignedFilesNotArrived(const PackageCheck& check, const CString& updatePath,
                                 CopyReport& report) {
    const std::set<std::string> brought = Brought(report, updatePath);
    for (const auto& entry : check.manifest.entries) {
        if (brought.count(entry.first) != 0)
            continue;
        CopyEvent event;
        event.step = CopyStep::FileFailed;
        event.failure = CopyFailure::SignedMissing;
        event.path = updatePath + entry.second.name;
        event.source = event.path;
        report.Add(event);
    }
}
