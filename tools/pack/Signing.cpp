#include "tools/pack/Signing.h"

#include "crypto/Base64.h"
#include "system/OwnerOnlyFile.h"
#include "system/TextFile.h"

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
    publicKey = Base64Encode(pair.publicKey);
    return true;
}

bool ReadKeyFile(const CString& keyFile, Bytes& privateKey) {
    CString text;
    const CString first = CString(kKeyFileFirstLine) + "\r\n";
    return ReadWholeFile(keyFile, 4096, text) && text.Left(first.GetLength()) == first &&
           Base64Decode(text.Mid(first.GetLength()), privateKey);
}

bool SignPublishedPackage(const CString& updateFolder, const PackageManifest& manifest,
                          const Bytes& privateKey) {
    const CString signedText = FormatManifest(manifest);
    Bytes signature;
    if (!EcdsaSign(privateKey, signedText.GetString(), static_cast<size_t>(signedText.GetLength()),
                   signature))
        return false;
    // Beside the settings file, in one step, before the settings name the package.
    return ReplaceFileInOneStep(updateFolder + kSignatureFileName,
                                FormatSignatureFile(signedText, Base64Encode(signature)));
}
