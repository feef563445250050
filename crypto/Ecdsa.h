#pragma once
// ECDSA signatures on the NIST P-256 curve over SHA-256, through the system's
// cryptography (bcrypt.dll). Public keys are the 65-byte uncompressed point
// (0x04, X, Y); signatures the 64 bytes r and s.

#include "crypto/Base64.h"

#include <cstddef>

struct EcdsaKeyPair {
    Bytes privateKey; // the system's private key blob, for the publisher only
    Bytes publicKey;
};

bool GenerateEcdsaKeyPair(EcdsaKeyPair& pair);
// The public key that belongs to a private key blob of GenerateEcdsaKeyPair.
bool EcdsaPublicKeyOf(const Bytes& privateKey, Bytes& publicKey);
bool EcdsaSign(const Bytes& privateKey, const void* data, size_t size, Bytes& signature);
// True only when signature is the private key's signature of exactly data.
bool EcdsaVerify(const Bytes& publicKey, const void* data, size_t size, const Bytes& signature);
