/*
 * Hashes memory and files by feeding a system hash object piece by piece. The constructor creates
 * the object, Update adds to it, and Finish reads the digest and destroys it. A null m_hash stands
 * for not created, failed and finished alike: Update then does nothing and Finish gives false, so
 * callers can leave errors to Finish. HashFile opens a path and hands it to HashOpenFile, which
 * reads in blocks of at most 64 KiB.
 */
#include "crypto/Sha256.h"

#include "system/LoadedApis.h"
#include "system/Handle.h"

#include <memory>

CSha256::CSha256() : m_algorithm(BCRYPT_SHA256_ALGORITHM) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (m_algorithm.IsValid() &&
        Bcrypt()->CreateHash(m_algorithm.Get(), &hash, nullptr, 0, nullptr, 0, 0) == 0)
        m_hash = hash;
}

CSha256::~CSha256() {
    if (m_hash != nullptr)
        Bcrypt()->DestroyHash(m_hash);
}

void CSha256::Update(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (m_hash != nullptr && size > 0) {
        // HashData takes a 32-bit length, so larger input goes in pieces of 1 GiB: 2.5 GiB makes
        // three calls.
        const ULONG chunk = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        if (Bcrypt()->HashData(m_hash, const_cast<PUCHAR>(bytes), chunk, 0) != 0) {
            // A digest that lacks one piece would be wrong, so the object is dropped, which also
            // ends the loop.
            Bcrypt()->DestroyHash(m_hash);
            m_hash = nullptr;
        }
        bytes += chunk;
        size -= chunk;
    }
}

bool CSha256::Finish(Sha256Digest& digest) {
    if (m_hash == nullptr)
        return false;
    const bool done = Bcrypt()->FinishHash(m_hash, digest.bytes, sizeof(digest.bytes), 0) == 0;
    Bcrypt()->DestroyHash(m_hash);
    m_hash = nullptr;
    return done;
}

bool HashFile(const CString& path, Sha256Digest& digest, unsigned long long& size,
              unsigned long long limit) {
    // Writers cannot open the file while it is being hashed; deleting and renaming stay possible.
    const CHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return file.IsValid() && HashOpenFile(file.Get(), digest, size, limit);
}

bool HashOpenFile(HANDLE file, Sha256Digest& digest, unsigned long long& size,
                  unsigned long long limit) {
    CSha256 hash;
    if (!hash.IsValid())
        return false;
    // No larger than the limit, not cleared, and small enough for the heap to
    // keep and hand out again: a block the heap leaves to the system is a
    // fresh mapping for every file, which costs thousands of small files far
    // more than hashing them.
    constexpr DWORD kBufferBytes = 1 << 16;
    const DWORD room = limit < kBufferBytes ? static_cast<DWORD>(limit) : kBufferBytes;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[room > 0 ? room : 1]);
    size = 0;
    while (size < limit) {
        const unsigned long long left = limit - size;
        // With a limit of 100000, full reads ask for 65536 and then 34464 bytes, never past the
        // limit.
        const DWORD want = left < room ? static_cast<DWORD>(left) : room;
        DWORD read = 0;
        if (!ReadFile(file, buffer.get(), want, &read, nullptr))
            return false;
        if (read == 0)
            break;
        hash.Update(buffer.get(), read);
        size += read;
    }
    return hash.Finish(digest);
}

CString HexOf(const Sha256Digest& digest) {
    static const char kHex[] = "0123456789abcdef";
    CString text;
    for (const unsigned char value : digest.bytes) {
        text += kHex[value >> 4];
        text += kHex[value & 0xF];
    }
    return text;
}
