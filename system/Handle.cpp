/*
 * Passes ownership of a handle between owners, closing what an owner held before it takes another.
 */
#include "system/Handle.h"

CHandle& CHandle::operator=(CHandle&& other) noexcept {
    if (this != &other)
        Attach(other.Detach());
    return *this;
}

void CHandle::Attach(HANDLE handle) {
    // Closes first, so handle must not be the one already held.
    Close();
    m_handle = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

HANDLE CHandle::Detach() {
    HANDLE handle = m_handle;
    m_handle = nullptr;
    return handle;
}

void CHandle::Close() {
    if (m_handle != nullptr) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
}
