#include "update/package/SignedPackage.h"

#include "crypto/Base64.h"
#include "crypto/Ecdsa.h"
#include "system/PathStrings.h"
#include "update/package/FileArrival.h"
#include "system/TextFile.h"

namespace {

// A signature file is small; a larger one is not one.
const int kSignatureFileLimit = 16 * 1024 * 1024;

PackageCheck Refused(const CString& refusal) {
    PackageCheck check;
    check.refusal = refusal;
    return check;
}

} // namespace

const ManifestFile* SignedFiles::SignedEntry(const CString& source) const {
    CString relative;
    return RelativePath(source, m_updatePath, relative) ? m_manifest.Find(relative) : nullptr;
}

bool SignedFiles::Matches(const ManifestFile& signedFile, const CString& copy) {
    FileContent expected;
    expected.size = signedFile.size;
    expected.sha256 = signedFile.sha256;
    return JudgeArrival(copy, expected) == Arrival::Whole;
}

CString SignedFiles::Refusal(const CString& source) const {
    CString relative;
    if (!RelativePath(source, m_updatePath, relative))
        return source + " lies outside the update folder";
    const ManifestFile* signedFile = SignedEntry(source);
    if (signedFile == nullptr)
        return source + " is not covered by the signature";
    if (!Matches(*signedFile, source))
        return source + " differs from what was signed";
    return CString();
}

bool SignedFiles::Holds(const CString& source, const CString& copy) const {
    const ManifestFile* signedFile = SignedEntry(source);
    return signedFile != nullptr && Matches(*signedFile, copy);
}

PackageCheck CheckSignedPackage(const Package& package, const CString& publicKey,
                                const CopyReport& plannedWalk) {
    const CString& updatePath = package.updatePath;
    Bytes key;
    if (!Base64Decode(publicKey, key) || key.size() != 65)
        return Refused("the installed publickey is not a public key");
    CString content;
    if (!ReadWholeFile(updatePath + kSignatureFileName, kSignatureFileLimit, content))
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
    if (!(check.manifest.versionId == package.settings.versionId))
        return Refused("the package's id differs from the signed one");
    if (!(check.manifest.files == package.settings.files) ||
        !(check.manifest.dirs == package.settings.dirs))
        return Refused("the package's lists differ from the signed ones");
    const SignedFiles signedFiles(updatePath, check.manifest);
    for (const CopyEvent& event : plannedWalk.Events()) {
        const bool copied = event.step == CopyStep::FileNew ||
                            event.step == CopyStep::FileReplaced ||
                            event.step == CopyStep::FileUnchanged;
        if (!copied)
            continue;
        const CString refusal = signedFiles.Refusal(event.source);
        if (!refusal.IsEmpty())
            return Refused(refusal);
    }
    check.accepted = true;
    return check;
}
