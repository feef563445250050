#pragma once
// SHA-256 of bytes and of files, through the system's cryptography.

#include "crypto/AlgorithmProvider.h"
#include "framework/CString.h"

#include <windows.h>

#include <cstddef>

struct Sha256Digest {
    unsigned char bytes[32] = {};
};

class CSha256 {
public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    // False when the system offers no SHA-256.
    bool IsValid() const { return m_hash != nullptr; }
    void Update(const void* data, size_t size);
    // The digest of all that was added; the object is spent afterwards.
    bool Finish(Sha256Digest& digest);

private:
    CAlgorithmProvider m_algorithm;
    void* m_hash = nullptr; // the hash object, a BCRYPT_HASH_HANDLE
};

// The digest and size of a file's content, or of its first limit bytes; false
// when it cannot be read.
bool HashFile(const CString& path, Sha256Digest& digest, unsigned long long& size,
              unsigned long long limit = ~0ULL);
// The same of a file open for reading, from where it stands.
bool HashOpenFile(HANDLE file, Sha256Digest& digest, unsigned long long& size,
                  unsigned long long limit = ~0ULL);

// Lower-case hexadecimal.
CString HexOf(const Sha256Digest& digest);
