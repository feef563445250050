/*
 * Creates and reads the private key file and signs a package manifest with such a key.
 * WriteNewKeyFile and ReadKeyFile share one text layout, a fixed first line and then the key in
 * base64, so a change to one must be matched in the other. SignPublishedPackage takes the key as
 * decoded bytes, not as the file's text.
 */
#include "tools/pack/Signing.h"

#include "crypto/Base64.h"
#include "system/Handle.h"
#include "system/OwnerOnlyFile.h"
#include "system/TextFile.h"
#include "tools/pack/Output.h"

#include <windows.h>

namespace {

const char kKeyFileFirstLine[] = "loader-pack private key";

} // namespace

bool WriteNewKeyFile(const CString& keyFile, CString& publicKey, CString& error) {
    EcdsaKeyPair pair;
    if (!GenerateEcdsaKeyPair(pair)) {
        error = "the system made no key pair";
        return false;
    }
    const CString text =
        CString(kKeyFileFirstLine) + "\r\n" + Base64Encode(pair.privateKey) + "\r\n";
    if (!WriteNewOwnerOnlyFile(keyFile, text)) {
        error = GetLastError() == ERROR_FILE_EXISTS ? "the key file exists already"
                                                    : "the key file cannot be written";
        return false;
    }
    // Set only once the private key is on disk, so a failed write hands out no public key without
    // its other half.
    publicKey = Base64Encode(pair.publicKey);
    return true;
}

bool ReadKeyFile(const CString& keyFile, Bytes& privateKey, CString& error) {
    {
        // Opened only to learn the system's reason for a failure; the inner block closes the
        // handle before ReadWholeFile reads the file by name.
        const CHandle file(CreateFileA(keyFile, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid()) {
            error = "cannot read the key file " + keyFile + ": " + SystemReason(GetLastError());
            return false;
        }
    }
    CString text;
    const CString first = CString(kKeyFileFirstLine) + "\r\n";
    if (ReadWholeFile(keyFile, 4096, text) && text.Left(first.GetLength()) == first &&
        Base64Decode(text.Mid(first.GetLength()), privateKey))
        return true;
    error = keyFile + " is no key file of keygen";
    return false;
}

bool SignPublishedPackage(const CString& updateFolder, const PackageManifest& manifest,
                          const Bytes& privateKey, CString& error) {
    // Signed and stored from this one string, so the signature file holds exactly the text that
    // the signature covers.
    const CString signedText = FormatManifest(manifest);
    Bytes signature;
    if (!EcdsaSign(privateKey, signedText.GetString(), static_cast<size_t>(signedText.GetLength()),
                   signature)) {
        error = "the system made no signature with the key";
        return false;
    }
    // Beside the settings file, in one step, before the settings name the package.
    const CString path = updateFolder + kSignatureFileName;
    if (ReplaceFileInOneStep(path, FormatSignatureFile(signedText, Base64Encode(signature))))
        return true;
    error = "writing " + path + " failed: " + SystemReason(GetLastError());
    return false;
}
