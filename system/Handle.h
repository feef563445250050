#pragma once
// An owned kernel object handle (file, process, thread): starts empty, closes
// the handle in Close() and in its destructor, and cannot be copied.

#include <windows.h>

class CHandle {
public:
    CHandle() = default;
    // Takes ownership; INVALID_HANDLE_VALUE, as failed opens return it, counts as none.
    explicit CHandle(HANDLE handle) { Attach(handle); }
    ~CHandle() { Close(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;

    void Attach(HANDLE handle);
    void Close();
    bool IsValid() const { return m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};
