/*
 * Creates P-256 key pairs, and signs and verifies data by its SHA-256 digest. Each public function
 * uses a short-lived EcdsaKey, filled by Generate or Import, and joins its steps with &&, so the
 * first failure ends the work and gives false. Public keys leave as a bare point and get the
 * system's blob header back for a verification, while private keys stay in the system's own blob
 * form.
 */
#include "crypto/Ecdsa.h"

#include "crypto/AlgorithmProvider.h"

#include "system/LoadedApis.h"
#include "crypto/Sha256.h"

#include <cstring>

namespace {

const ULONG kCoordinateBytes = 32;

// An open algorithm provider and key, closed on every way out.
class EcdsaKey {
public:
    EcdsaKey() : m_bcrypt(Bcrypt()), m_algorithm(BCRYPT_ECDSA_P256_ALGORITHM) {}
    // Runs before m_algorithm is destroyed, so the key handle goes before the provider it came
    // from.
    ~EcdsaKey() {
        if (m_key != nullptr)
            m_bcrypt->DestroyKey(m_key);
    }
    // A copy would destroy the same key handle a second time.
    EcdsaKey(const EcdsaKey&) = delete;
    EcdsaKey& operator=(const EcdsaKey&) = delete;

    // A new key pair cannot be used until it is finalised. If that last step fails, m_key is
    // already set and the destructor still releases it.
    bool Generate() {
        return m_algorithm.IsValid() &&
               m_bcrypt->GenerateKeyPair(m_algorithm.Get(), &m_key, 256, 0) == 0 &&
               m_bcrypt->FinalizeKeyPair(m_key, 0) == 0;
    }
    bool Import(const wchar_t* type, const Bytes& blob) {
        return m_algorithm.IsValid() && !blob.empty() &&
               m_bcrypt->ImportKeyPair(m_algorithm.Get(), nullptr, type, &m_key,
                                       const_cast<PUCHAR>(blob.data()),
                                       static_cast<ULONG>(blob.size()), 0) == 0;
    }
    bool Export(const wchar_t* type, Bytes& blob) const {
        ULONG size = 0;
        if (m_key == nullptr ||
            m_bcrypt->ExportKey(m_key, nullptr, type, nullptr, 0, &size, 0) != 0)
            return false;
        blob.resize(size);
        return m_bcrypt->ExportKey(m_key, nullptr, type, blob.data(), size, &size, 0) == 0;
    }
    // r and s, each as long as a coordinate. (Asked for the size first, some
    // systems tell one coordinate's.)
    bool Sign(const Sha256Digest& digest, Bytes& signature) const {
        // The buffer is sized to 64 bytes up front, and a call that writes any other count is a
        // failure.
        signature.resize(2 * kCoordinateBytes);
        ULONG size = 0;
        return m_key != nullptr &&
               m_bcrypt->SignHash(m_key, nullptr, const_cast<PUCHAR>(digest.bytes),
                                  sizeof(digest.bytes), signature.data(),
                                  static_cast<ULONG>(signature.size()), &size, 0) == 0 &&
               size == signature.size();
    }
    bool Verify(const Sha256Digest& digest, const Bytes& signature) const {
        return m_key != nullptr &&
               m_bcrypt->VerifySignature(m_key, nullptr, const_cast<PUCHAR>(digest.bytes),
                                         sizeof(digest.bytes), const_cast<PUCHAR>(signature.data()),
                                         static_cast<ULONG>(signature.size()), 0) == 0;
    }

private:
    const BcryptFunctions* m_bcrypt = nullptr;
    CAlgorithmProvider m_algorithm;
    BCRYPT_KEY_HANDLE m_key = nullptr;
};

bool Digest(const void* data, size_t size, Sha256Digest& digest) {
    CSha256 hash;
    hash.Update(data, size);
    // An Update that fails drops the hash object, so testing IsValid after it catches that as well
    // as a failed start.
    return hash.IsValid() && hash.Finish(digest);
}

// The system's public blob as the 65-byte point.
bool PointOf(const Bytes& publicBlob, Bytes& point) {
    // An 8-byte header and two 32-byte coordinates make 72 bytes; dropping the header and adding
    // 0x04 leaves 65.
    if (publicBlob.size() != sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinateBytes)
        return false;
    point.assign(1, 0x04);
    point.insert(point.end(), publicBlob.begin() + sizeof(BCRYPT_ECCKEY_BLOB), publicBlob.end());
    return true;
}

} // namespace

bool GenerateEcdsaKeyPair(EcdsaKeyPair& pair) {
    EcdsaKey key;
    Bytes publicBlob;
    // privateKey may already be filled when a later step fails, so the pair counts only on true.
    return key.Generate() && key.Export(BCRYPT_ECCPRIVATE_BLOB, pair.privateKey) &&
           key.Export(BCRYPT_ECCPUBLIC_BLOB, publicBlob) && PointOf(publicBlob, pair.publicKey);
}

bool EcdsaPublicKeyOf(const Bytes& privateKey, Bytes& publicKey) {
    EcdsaKey key;
    Bytes publicBlob;
    // The private blob carries X and Y beside the secret number, so the public half can be
    // exported from it.
    return key.Import(BCRYPT_ECCPRIVATE_BLOB, privateKey) &&
           key.Export(BCRYPT_ECCPUBLIC_BLOB, publicBlob) && PointOf(publicBlob, publicKey);
}

bool EcdsaSign(const Bytes& privateKey, const void* data, size_t size, Bytes& signature) {
    EcdsaKey key;
    Sha256Digest digest;
    return Digest(data, size, digest) && key.Import(BCRYPT_ECCPRIVATE_BLOB, privateKey) &&
           key.Sign(digest, signature);
}

bool EcdsaVerify(const Bytes& publicKey, const void* data, size_t size, const Bytes& signature) {
    if (publicKey.size() != 1 + 2 * kCoordinateBytes || publicKey[0] != 0x04 ||
        signature.size() != 2 * kCoordinateBytes)
        return false;
    BCRYPT_ECCKEY_BLOB header{};
    header.dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
    header.cbKey = kCoordinateBytes;
    Bytes blob(sizeof(header));
    std::memcpy(blob.data(), &header, sizeof(header));
    // The leading 0x04 is left out, since the blob holds just X and Y after its header.
    blob.insert(blob.end(), publicKey.begin() + 1, publicKey.end());
    EcdsaKey key;
    Sha256Digest digest;
    return Digest(data, size, digest) && key.Import(BCRYPT_ECCPUBLIC_BLOB, blob) &&
           key.Verify(digest, signature);
}
