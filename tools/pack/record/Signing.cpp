/*
 * Makes and reads the publisher's key file, signs manifests and reads signature files back. A key
 * file is a fixed first line followed by the private key in base64; the public key is not stored
 * but derived again on reading. Signing and verifying both work on the manifest's text, which the
 * signature file carries beside the signature. ReadSignatureFile reports its outcome as a state,
 * which SignatureProblem turns into words.
 */
#include "tools/pack/record/Signing.h"

#include "crypto/Base64.h"
#include "system/FileInfo.h"
#include "system/Handle.h"
#include "system/OwnerOnlyFile.h"
#include "system/TextFile.h"
#include "tools/pack/base/Output.h"

#include <windows.h>

const int kSignatureFileLimit = 64 * 1024 * 1024;

namespace {

const char kKeyFileFirstLine[] = "loader-pack private key";

} // namespace

// publicKey is set only once the key file is written, so a caller never gets the public half of a
// key that was not kept.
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

bool ReadKeyFile(const CString& keyFile, PublisherKey& key, CString& error) {
    {
        // Opened only to learn the system's reason when the file cannot be read. The inner block
        // closes the handle before the file is read below.
        const CHandle file(CreateFileA(keyFile, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid()) {
            error = "cannot read the key file " + keyFile + ": " + SystemReason(GetLastError());
            return false;
        }
    }
    CString text;
    const CString first = CString(kKeyFileFirstLine) + "\r\n";
    // The first line must match exactly, its CRLF included. What follows goes to Base64Decode with
    // the line break that WriteNewKeyFile puts at the end. On failure key may already hold a
    // decoded private key, but key.file is set only on success.
    if (ReadWholeFile(keyFile, 4096, text) && text.Left(first.GetLength()) == first &&
        Base64Decode(text.Mid(first.GetLength()), key.privateKey) &&
        EcdsaPublicKeyOf(key.privateKey, key.publicKey)) {
        key.file = keyFile;
        return true;
    }
    error = keyFile + " is no key file of keygen";
    return false;
}

bool SignManifest(const PackageManifest& manifest, const Bytes& privateKey, CString& signatureFile,
                  CString& error) {
    // The text is formatted once and used both for signing and for the file, so the signature
    // covers exactly the bytes stored with it.
    const CString signedText = FormatManifest(manifest);
    Bytes signature;
    if (!EcdsaSign(privateKey, signedText.GetString(), static_cast<size_t>(signedText.GetLength()),
                   signature)) {
        error = "the system made no signature with the key";
        return false;
    }
    signatureFile = FormatSignatureFile(signedText, Base64Encode(signature));
    return true;
}

ReadSignature ReadSignatureFile(const CString& path, const Bytes& publicKey) {
    ReadSignature read;
    // A fresh ReadSignature already has the state Missing.
    if (KindOf(path) == PathKind::Missing)
        return read;
    CString content;
    if (!ReadWholeFile(path, kSignatureFileLimit, content)) {
        read.state = SignatureState::Unreadable;
        // Stays 0 when the file was refused for its size rather than by the system;
        // SignatureProblem relies on this to say "it is too large".
        read.error = GetLastError();
        return read;
    }
    CString signedText;
    CString signature;
    Bytes signatureBytes;
    if (!ParseSignatureFile(content, read.manifest, signedText, signature) ||
        !Base64Decode(signature, signatureBytes)) {
        read.state = SignatureState::Damaged;
        return read;
    }
    // The signature is checked against the text as it stood in the file, not against the manifest
    // formatted anew. The manifest is filled in for NotVerified and DoesNotVerify as well, so
    // callers must look at the state before relying on it.
    if (publicKey.empty())
        read.state = SignatureState::NotVerified;
    else if (EcdsaVerify(publicKey, signedText.GetString(),
                         static_cast<size_t>(signedText.GetLength()), signatureBytes))
        read.state = SignatureState::Verified;
    else
        read.state = SignatureState::DoesNotVerify;
    return read;
}

CString SignatureProblem(const CString& path, const ReadSignature& read) {
    switch (read.state) {
    case SignatureState::Missing:
        return path + " is missing";
    case SignatureState::Unreadable:
        return path + " cannot be read: " +
               (read.error != 0 ? SystemReason(read.error) : CString("it is too large"));
    case SignatureState::Damaged:
        return path + " is no signature file";
    case SignatureState::NotVerified:
        return path + " was not verified";
    case SignatureState::DoesNotVerify:
        return path + " does not verify with the key";
    case SignatureState::Verified:
        break;
    }
    return CString();
}
