#pragma once
// The publisher's side of signed packages: the private key file, and the
// signature file that covers a published package.

#include "framework/CString.h"
#include "crypto/Ecdsa.h"
#include "update/package/PackageManifest.h"

// Writes a new key pair's private key to keyFile, which must not exist yet,
// readable and writable by the current user alone; publicKey receives the
// public key as base64.
bool WriteNewKeyFile(const CString& keyFile, CString& publicKey, CString& error);
// The private key of keyFile; false with why in error (the system's reason
// when the file cannot be read).
bool ReadKeyFile(const CString& keyFile, Bytes& privateKey, CString& error);

// Writes updateFolder's signature file over manifest: what the publisher
// meant to publish, never what the update folder happens to hold.
// False with why in error.
bool SignPublishedPackage(const CString& updateFolder, const PackageManifest& manifest,
                          const Bytes& privateKey, CString& error);
