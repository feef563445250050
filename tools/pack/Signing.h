#pragma once
// The publisher's side of signed packages: the private key file, and the
// signature file that covers a published package.

#include "framework/CString.h"
#include "crypto/Ecdsa.h"

// Writes a new key pair's private key to keyFile, which must not exist yet;
// publicKey receives the public key as base64.
bool WriteNewKeyFile(const CString& keyFile, CString& publicKey, CString& error);
bool ReadKeyFile(const CString& keyFile, Bytes& privateKey);

// Writes updateFolder's signature file for a package whose id is versionId,
// whose lists are files and dirs, and whose files are those below
// updateFolder\<versionId>\.
bool SignPublishedPackage(const CString& updateFolder, const CString& versionId,
                          const CString& files, const CString& dirs, const Bytes& privateKey);
