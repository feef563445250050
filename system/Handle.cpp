#include "system/Handle.h"

void CHandle::Attach(HANDLE handle) {
    Close();
    m_handle = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

void CHandle::Close() {
    if (m_handle != nullptr) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
}
