#pragma once
// The system's cryptography (bcrypt.dll), loaded from the system folder on
// first use, never at start-up: hashing and signatures for the programs that
// need them.

#include <windows.h>

#include <bcrypt.h>

struct BcryptFunctions {
    decltype(&BCryptOpenAlgorithmProvider) OpenAlgorithmProvider = nullptr;
    decltype(&BCryptCloseAlgorithmProvider) CloseAlgorithmProvider = nullptr;
    decltype(&BCryptCreateHash) CreateHash = nullptr;
    decltype(&BCryptHashData) HashData = nullptr;
    decltype(&BCryptFinishHash) FinishHash = nullptr;
    decltype(&BCryptDestroyHash) DestroyHash = nullptr;
    decltype(&BCryptGenerateKeyPair) GenerateKeyPair = nullptr;
    decltype(&BCryptFinalizeKeyPair) FinalizeKeyPair = nullptr;
    decltype(&BCryptExportKey) ExportKey = nullptr;
    decltype(&BCryptImportKeyPair) ImportKeyPair = nullptr;
    decltype(&BCryptDestroyKey) DestroyKey = nullptr;
    decltype(&BCryptSignHash) SignHash = nullptr;
    decltype(&BCryptVerifySignature) VerifySignature = nullptr;
};

// The functions, or null when bcrypt.dll cannot be loaded from the system
// folder or lacks one of them. Loaded once, on the first call.
const BcryptFunctions* Bcrypt();
