/*
 * Keeps one WinHTTP handle with one owner: assignment closes the old handle and leaves the source
 * empty.
 */
#include "web/InternetHandle.h"

#include "system/LoadedApis.h"

CInternetHandle& CInternetHandle::operator=(CInternetHandle&& other) noexcept {
    if (this != &other)
        Attach(other.Detach());
    return *this;
}

void CInternetHandle::Attach(HINTERNET handle) {
    Close();
    m_handle = handle;
}

HINTERNET CInternetHandle::Detach() {
    HINTERNET handle = m_handle;
    m_handle = nullptr;
    return handle;
}

void CInternetHandle::Close() {
    // A handle exists only where WinHTTP was loaded.
    if (m_handle != nullptr) {
        Winhttp()->CloseHandle(m_handle);
        // Cleared so that a second Close or the destructor does nothing.
        m_handle = nullptr;
    }
}
