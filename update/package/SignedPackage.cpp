#include "update/package/SignedPackage.h"

#include "crypto/Base64.h"
#include "crypto/Ecdsa.h"
#include "crypto/Sha256.h"
#include "system/TextFile.h"

#include <windows.h>

namespace {

// A signature file is small; a larger one is not one.
const int kSignatureFileLimit = 16 * 1024 * 1024;

PackageCheck Refused(const CString& refusal) {
    PackageCheck check;
    check.refusal = refusal;
    return check;
}

} // namespace

bool SignedFiles::Inside(const CString& source) const {
    const int length = m_updatePath.GetLength();
    return source.GetLength() > length && lstrcmpiA(source.Left(length), m_updatePath) == 0;
}

const ManifestFile* SignedFiles::SignedEntry(const CString& source) const {
    return Inside(source) ? m_manifest.Find(source.Mid(m_updatePath.GetLength())) : nullptr;
}

bool SignedFiles::Matches(const ManifestFile& signedFile, const CString& copy) {
    Sha256Digest digest;
    unsigned long long size = 0;
    return HashFile(copy, digest, size) && size == signedFile.size &&
           HexOf(digest) == signedFile.sha256;
}

CString SignedFiles::Refusal(const CString& source) const {
    if (!Inside(source))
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

PackageCheck CheckSignedPackage(const CString& updatePath, const CString& publicKey,
                                const CString& packageId, const CString& files, const CString& dirs,
                                const CopyReport& plannedWalk) {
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
    if (!(check.manifest.versionId == packageId))
        return Refused("the package's id differs from the signed one");
    if (!(check.manifest.files == files) || !(check.manifest.dirs == dirs))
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
