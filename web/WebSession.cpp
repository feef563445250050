/*
 * Opens the WinHTTP session and settles how requests find their proxy. Open first asks for a
 * session that finds proxies itself; if that fails, it opens one with the default proxy and stores
 * the user's settings in m_proxy. ApplyUserProxy then uses those settings for a single request,
 * trying automatic configuration before the named proxy. Open must have succeeded before
 * ApplyUserProxy is called with its session.
 */
#include "web/WebSession.h"

#include "system/LoadedApis.h"
#include "system/VersionText.h"

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
// For SDK headers that do not define this access type.
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

namespace {

// Takes ownership: WinHTTP leaves these strings for the caller to free with GlobalFree. Null
// becomes an empty string.
std::wstring TakeGlobalText(LPWSTR text) {
    std::wstring copy = text != nullptr ? text : L"";
    if (text != nullptr)
        GlobalFree(text);
    return copy;
}

} // namespace

WebResult CWebSession::Open() {
    WebResult result;
    const WinhttpFunctions* winhttp = Winhttp();
    if (winhttp == nullptr) {
        result.failure = WebFailure::Unavailable;
        result.detail = "winhttp.dll could not be loaded from the system folder";
        return result;
    }
    const CString version = ModuleVersionText();
    std::wstring agent = L"loader/";
    // The cast through unsigned char stops sign extension: where char is signed, byte 0xE9 would
    // otherwise become 0xFFE9 instead of 0x00E9.
    for (const char* c = version; *c != '\0'; ++c)
        agent += static_cast<wchar_t>(static_cast<unsigned char>(*c));

    m_session.Attach(winhttp->Open(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    // This flag later makes ApplyUserProxy return at once, so the user's settings are read only
    // when it is false.
    m_proxy.winhttpFindsIt = m_session.IsValid();
    if (!m_proxy.winhttpFindsIt) {
        // Before Windows 8.1: the machine's WinHTTP proxy for the session,
        // the user's settings per request.
        m_session.Attach(winhttp->Open(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
        // The session is tested first, so after a failed open this call is skipped and cannot
        // replace the error reported below.
        if (m_session.IsValid() && winhttp->GetIEProxyConfigForCurrentUser(&user)) {
            m_proxy.autoDetect = user.fAutoDetect != FALSE;
            m_proxy.autoConfigUrl = TakeGlobalText(user.lpszAutoConfigUrl);
            m_proxy.proxy = TakeGlobalText(user.lpszProxy);
            m_proxy.bypass = TakeGlobalText(user.lpszProxyBypass);
        }
    }
    if (!m_session.IsValid()) {
        result.failure = WebFailure::Failed;
        result.systemError = GetLastError();
        result.detail = "WinHttpOpen";
        return result;
    }
    // Set on the session before any request exists, because request handles inherit the option
    // from it.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    winhttp->SetOption(m_session.Get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
    return result;
}

bool ApplyUserProxy(HINTERNET session, HINTERNET request, const UserProxy& proxy,
                    const std::wstring& url) {
    if (proxy.winhttpFindsIt)
        return false;
    const WinhttpFunctions* winhttp = Winhttp();
    if (proxy.autoDetect || !proxy.autoConfigUrl.empty()) {
        WINHTTP_AUTOPROXY_OPTIONS options{};
        if (proxy.autoDetect) {
            options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
            options.dwAutoDetectFlags =
                WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
        }
        // Both sources may be set together; WinHTTP then tries detection first and the
        // configuration URL after it.
        if (!proxy.autoConfigUrl.empty()) {
            options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
            options.lpszAutoConfigUrl = proxy.autoConfigUrl.c_str();
        }
        // A proxy script on an intranet server may ask who we are.
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO info{};
        // When no script is found or it fails, control drops to the named proxy below. When it
        // answers, that answer is final, even if it says to connect directly.
        if (winhttp->GetProxyForUrl(session, url.c_str(), &options, &info)) {
            const bool set =
                winhttp->SetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof(info)) != FALSE;
            // Freed only after SetOption has read them through info.
            TakeGlobalText(info.lpszProxy);
            TakeGlobalText(info.lpszProxyBypass);
            return set;
        }
    }
    if (proxy.proxy.empty())
        return false;
    WINHTTP_PROXY_INFO info{};
    info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    // The structure's fields are not const, hence the cast. These strings still belong to proxy
    // and must not go through TakeGlobalText.
    info.lpszProxy = const_cast<LPWSTR>(proxy.proxy.c_str());
    info.lpszProxyBypass =
        proxy.bypass.empty() ? nullptr : const_cast<LPWSTR>(proxy.bypass.c_str());
    return winhttp->SetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof(info)) != FALSE;
}
