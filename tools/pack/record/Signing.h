#pragma once
// The publisher's side of signed packages: the private key file, signing a
// manifest, and reading a signature file back with the key's public half.

#include "framework/CString.h"
#include "crypto/Ecdsa.h"
#include "update/package/PackageManifest.h"

// A key of keygen: the private key and the public key that belongs to it,
// and the file it was read from (its sequence record lies beside it).
struct PublisherKey {
    Bytes privateKey;
    Bytes publicKey;
    CString file;
};

// Writes a new key pair's private key to keyFile, which must not exist yet,
// readable and writable by the current user alone; publicKey receives the
// public key as base64.
bool WriteNewKeyFile(const CString& keyFile, CString& publicKey, CString& error);
// The key of keyFile; false with why in error (the system's reason when the
// file cannot be read).
bool ReadKeyFile(const CString& keyFile, PublisherKey& key, CString& error);

// The text of a signature file over manifest: what the publisher meant to
// publish, never what the update folder happens to hold. False with why in
// error.
bool SignManifest(const PackageManifest& manifest, const Bytes& privateKey, CString& signatureFile,
                  CString& error);

// The largest signature file read; a larger one is not one.
extern const int kSignatureFileLimit;

// A signature file as read from the share.
enum class SignatureState {
    Missing,
    Unreadable,
    Damaged,       // no signature file of this tool
    NotVerified,   // read without a key to verify it
    DoesNotVerify, // with the key given
    Verified,
};
struct ReadSignature {
    SignatureState state = SignatureState::Missing;
    unsigned long error = 0;  // the system's, when unreadable
    PackageManifest manifest; // as read, once parsed
};
// The signature file at path, read once; verified when publicKey is not empty.
ReadSignature ReadSignatureFile(const CString& path, const Bytes& publicKey);
// Why the signature file read at path cannot be used ("... is missing" and
// so on); empty when it verified.
CString SignatureProblem(const CString& path, const ReadSignature& read);
