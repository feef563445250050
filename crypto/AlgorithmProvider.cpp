#include "crypto/AlgorithmProvider.h"

#include "system/LoadedApis.h"

CAlgorithmProvider::CAlgorithmProvider(const wchar_t* algorithm) {
    const BcryptFunctions* bcrypt = Bcrypt();
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (bcrypt != nullptr && bcrypt->OpenAlgorithmProvider(&handle, algorithm, nullptr, 0) == 0)
        m_handle = handle;
}

CAlgorithmProvider::~CAlgorithmProvider() {
    // A provider was opened only through the functions, which stay loaded.
    if (m_handle != nullptr)
        Bcrypt()->CloseAlgorithmProvider(m_handle, 0);
}
