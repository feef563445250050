#pragma once
// The one owner of an algorithm provider of the system's cryptography: opened
// by name, closed in the destructor, movable, never copied. Empty when the
// system offers no such algorithm.

class CAlgorithmProvider {
public:
    // algorithm: a provider name such as BCRYPT_SHA256_ALGORITHM.
    explicit CAlgorithmProvider(const wchar_t* algorithm);
    ~CAlgorithmProvider();
    CAlgorithmProvider(const CAlgorithmProvider&) = delete;
    CAlgorithmProvider& operator=(const CAlgorithmProvider&) = delete;
    CAlgorithmProvider(CAlgorithmProvider&& other) noexcept : m_handle(other.m_handle) {
        other.m_handle = nullptr;
    }
    CAlgorithmProvider& operator=(CAlgorithmProvider&&) = delete;

    bool IsValid() const { return m_handle != nullptr; }
    // The provider's handle (a BCRYPT_ALG_HANDLE), owned by this object.
    void* Get() const { return m_handle; }

private:
    void* m_handle = nullptr;
};
