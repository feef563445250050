#pragma once
// An owned kernel object handle (file, process, thread): starts empty, closes
// the handle in Close() and in its destructor, cannot be copied, and can be
// moved or given up.

#include <windows.h>

class CHandle {
public:
    CHandle() = default;
    // Takes ownership; INVALID_HANDLE_VALUE, as failed opens return it, counts as none.
    explicit CHandle(HANDLE handle) { Attach(handle); }
    ~CHandle() { Close(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    CHandle(CHandle&& other) noexcept : m_handle(other.Detach()) {}
    CHandle& operator=(CHandle&& other) noexcept;

    void Attach(HANDLE handle);
    // Gives the handle up without closing it; the owner is empty afterwards.
    HANDLE Detach();
    HANDLE Take() { return Detach(); }
    void Close();
    bool IsValid() const { return m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};
