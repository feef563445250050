#pragma once
// An owned WinHTTP handle (session, connection, request): closes it in
// Close() and in its destructor, cannot be copied, and can be moved or
// given up.

#include <windows.h>

#include <winhttp.h>

class CInternetHandle {
public:
    CInternetHandle() = default;
    explicit CInternetHandle(HINTERNET handle) : m_handle(handle) {}
    ~CInternetHandle() { Close(); }
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;
    CInternetHandle(CInternetHandle&& other) noexcept : m_handle(other.Detach()) {}
    CInternetHandle& operator=(CInternetHandle&& other) noexcept;

    void Attach(HINTERNET handle);
    HINTERNET Detach();
    HINTERNET Take() { return Detach(); }
    void Close();
    bool IsValid() const { return m_handle != nullptr; }
    HINTERNET Get() const { return m_handle; }

private:
    HINTERNET m_handle = nullptr;
};
