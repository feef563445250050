/*
 * Decides whether an update package may be applied. The signature file is read from the update
 * folder, parsed into a manifest and verified with the installed public key; after that the
 * package's id, its lists and the files of the planned walk are compared with the manifest. The
 * first mismatch ends the check with a refusal text. SignedFiles finds a file's manifest entry by
 * cutting the update folder off its path, then compares size and hash.
 */
#include "update/PackageCheck.h"

#include "framework/Base64.h"
#include "framework/Ecdsa.h"
#include "framework/Handle.h"
#include "framework/Sha256.h"

#include <windows.h>

namespace {

// A signature file is small; a larger one is not one.
const DWORD kSignatureFileLimit = 16 * 1024 * 1024;

bool ReadWholeFile(const CString& path, CString& content) {
    const CHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    const DWORD size = GetFileSize(file.Get(), nullptr);
    if (size == INVALID_FILE_SIZE || size > kSignatureFileLimit)
        return false;
    char* buffer = content.GetBuffer(static_cast<int>(size));
    DWORD read = 0;
    // A short read counts as a failure, and content is then released with length 0, so no partial
    // text is left in it.
    const bool ok = ReadFile(file.Get(), buffer, size, &read, nullptr) && read == size;
    content.ReleaseBuffer(ok ? static_cast<int>(read) : 0);
    return ok;
}

// Built afresh, so a refusal carries nothing of a manifest parsed before it.
PackageCheck Refused(const CString& refusal) {
    PackageCheck check;
    check.refusal = refusal;
    return check;
}

} // namespace

CString SignedFiles::Refusal(const CString& source) const {
    const int length = m_updatePath.GetLength();
    if (source.GetLength() <= length || lstrcmpiA(source.Left(length), m_updatePath) != 0)
        return source + " lies outside the update folder";
    const ManifestFile* signedFile = m_manifest.Find(source.Mid(length));
    if (signedFile == nullptr)
        return source + " is not covered by the signature";
    if (!Holds(source, source))
        return source + " differs from what was signed";
    return CString();
}

// source picks the manifest entry and copy is the file hashed, so a copy stored elsewhere can be
// held against its source's entry. Refusal passes the source as both.
bool SignedFiles::Holds(const CString& source, const CString& copy) const {
    const int length = m_updatePath.GetLength();
    if (source.GetLength() <= length || lstrcmpiA(source.Left(length), m_updatePath) != 0)
        return false;
    const ManifestFile* signedFile = m_manifest.Find(source.Mid(length));
    Sha256Digest digest;
    unsigned long long size = 0;
    return signedFile != nullptr && HashFile(copy, digest, size) && size == signedFile->size &&
           HexOf(digest) == signedFile->sha256;
}

PackageCheck CheckSignedPackage(const CString& updatePath, const CString& publicKey,
                                const CString& packageId, const CString& files, const CString& dirs,
                                const CopyReport& plannedWalk) {
    Bytes key;
    if (!Base64Decode(publicKey, key) || key.size() != 65)
        return Refused("the installed publickey is not a public key");
    CString content;
    if (!ReadWholeFile(updatePath + kSignatureFileName, content))
        return Refused("the package has no signature file " + CString(kSignatureFileName));
    PackageCheck check;
    CString signedText;
    CString signature;
    Bytes signatureBytes;
    if (!ParseSignatureFile(content, check.manifest, signedText, signature) ||
        !Base64Decode(signature, signatureBytes))
        return Refused("the package's signature file is damaged");
    // The parse has already filled the manifest, so none of its values may be used before this
    // check has passed.
    if (!EcdsaVerify(key, signedText.GetString(), static_cast<size_t>(signedText.GetLength()),
                     signatureBytes))
        return Refused("the package's signature does not verify with the installed public key");
    if (!(check.manifest.versionId == packageId))
        return Refused("the package's id differs from the signed one");
    if (!(check.manifest.files == files) || !(check.manifest.dirs == dirs))
        return Refused("the package's lists differ from the signed ones");
    const SignedFiles signedFiles(updatePath, check.manifest);
    for (const CopyEvent& event : plannedWalk.Events()) {
        // Files the plan finds unchanged are checked as well; events of other steps, such as
        // Entry, are skipped.
        const bool copied = event.step == CopyStep::FileNew ||
                            event.step == CopyStep::FileReplaced ||
                            event.step == CopyStep::FileUnchanged;
        if (!copied)
            continue;
        const CString refusal = signedFiles.Refusal(event.source);
        if (!refusal.IsEmpty())
            return Refused(refusal);
    }
    // A planned walk without files gets here on signature, id and lists alone.
    check.accepted = true;
    return check;
}
