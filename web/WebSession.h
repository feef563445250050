#pragma once
// A WinHTTP session as the launcher's requests share it: the system's proxy
// settings, automatic configuration included (WinHTTP's own where the system
// has it, else the user's Internet settings, asked per address); a user agent
// naming loader and its version; no redirect from https to http. The
// system's certificate check applies to every https request; nothing here or
// in a request can switch it off.

#include "web/InternetHandle.h"
#include "web/WebResult.h"

#include <string>

// How requests find their proxy: WinHTTP itself (Windows 8.1 and later), or
// the user's Internet settings, read when the session opened.
struct UserProxy {
    bool winhttpFindsIt = false;
    bool autoDetect = false;
    std::wstring autoConfigUrl;
    std::wstring proxy;
    std::wstring bypass;
};

class CWebSession {
public:
    CWebSession() = default;
    CWebSession(const CWebSession&) = delete;
    CWebSession& operator=(const CWebSession&) = delete;

    // Loads WinHTTP (from the system folder) and opens the session.
    WebResult Open();
    bool IsOpen() const { return m_session.IsValid(); }
    HINTERNET Handle() const { return m_session.Get(); }

    const UserProxy& Proxy() const { return m_proxy; }

private:
    CInternetHandle m_session;
    UserProxy m_proxy;
};

// Sets the proxy of request for url as the user's settings name it, on
// systems whose WinHTTP does not find it itself; may take as long as a proxy
// script does. False when none applies (the request goes as the session's
// default).
bool ApplyUserProxy(HINTERNET session, HINTERNET request, const UserProxy& proxy,
                    const std::wstring& url);
