/*
 * Runs the blocking WinHTTP calls of one GET on a separate thread, which takes one command at a
 * time. Open() fills a shared block, starts the thread and has Step() send kOpen; ReadBody() then
 * sends kRead over and over and passes the chunks to the sink. Step() signals go, then waits for
 * done, the cancel event or the bound, so the two sides take turns with the results and the
 * buffer. When the caller stops, Abandon() sets a flag, wakes the thread and drops the caller's
 * reference. ReadBody() needs a successful Open() before it.
 */
#include "web/WebRequest.h"

#include "system/ErrorText.h"
#include "system/Handle.h"
#include "system/LoadedApis.h"

#include <process.h>

#include <cstdlib>

namespace {

enum Command { kOpen, kRead, kStop };

constexpr DWORD kChunkBytes = 64 * 1024;

// Header bytes as WinHTTP widens them (one character each) and back, so that
// a validator returns to the server exactly as it came.
std::wstring WidenBytes(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}
std::string NarrowBytes(const std::wstring& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (const wchar_t c : text)
        narrow += c < 256 ? static_cast<char>(c) : '?';
    return narrow;
}

// WinHTTP's messages are in the message table of its own module, so its error range is looked up
// there first; other codes, and those without a text there, go to SystemErrorText().
std::string ErrorText(DWORD error) {
    if (error >= WINHTTP_ERROR_BASE && error <= WINHTTP_ERROR_LAST && Winhttp() != nullptr) {
        char text[512] = "";
        // The flag to ignore inserts is needed because no arguments are passed for placeholders a
        // message may hold.
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      Winhttp()->module, error, 0, text, sizeof(text), nullptr);
        // System messages end in a full stop and a line break, which would stand in the middle of
        // a log line.
        while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                              text[length - 1] == ' ' || text[length - 1] == '.'))
            --length;
        if (length > 0)
            return std::string(text, length);
    }
    return SystemErrorText(error).GetString();
}

// "30 s", or "1500 ms" where seconds would round.
std::string Duration(unsigned long ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

} // namespace

// What the caller's thread and the request's thread share. Each holds a
// reference; the last to let go frees it.
struct WebRequestShared {
    // One for the caller and one for the thread, counted before the thread exists. If the thread
    // cannot be started, Open() deletes the block directly instead of releasing it.
    LONG references = 2;
    CRITICAL_SECTION lock;
    // Both events reset themselves when a wait ends, so one signal of go runs one command and one
    // signal of done answers one Step().
    CHandle go{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    CHandle done{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    // Guarded by lock, like command and request. Once true it stays true, and the thread takes any
    // wake-up as kStop.
    bool abandoned = false;
    int command = kStop;
    // The request handle while the request's thread may use it; whoever
    // ends first (the caller abandoning, or the thread) closes it.
    HINTERNET request = nullptr;

    // What to ask, copied: the caller's objects may be gone before the
    // thread is.
    HINTERNET session = nullptr;
    UserProxy proxy;
    std::wstring host;
    INTERNET_PORT port = 0;
    bool secure = false;
    std::wstring path;
    std::wstring url;
    std::wstring headers;
    DWORD answerMs = 0;
    DWORD stallMs = 0;

    // What the last command gave.
    DWORD error = 0;
    // Names the WinHTTP call that failed. Empty together with an error of 0 means success, which
    // is how Step() tells the two apart.
    const char* call = "";
    WebResponse response;
    DWORD bytes = 0;
    char buffer[kChunkBytes];

    WebRequestShared() { InitializeCriticalSection(&lock); }
    ~WebRequestShared() { DeleteCriticalSection(&lock); }

    // The count is changed with interlocked calls, as either side may be the last. The block must
    // not be touched by the side that has released it.
    void Release() {
        if (InterlockedDecrement(&references) == 0)
            delete this;
    }
    bool Abandoned() {
        EnterCriticalSection(&lock);
        const bool gone = abandoned;
        LeaveCriticalSection(&lock);
        return gone;
    }
    // The request handle, taken from the slot; null once the caller closed it.
    HINTERNET TakeRequest() {
        // Reading and clearing under one lock hands the handle to one side alone, so it is not
        // closed twice.
        EnterCriticalSection(&lock);
        HINTERNET taken = request;
        request = nullptr;
        LeaveCriticalSection(&lock);
        return taken;
    }
    // GetLastError() has to be read before another call can change it. The fixed false lets a
    // failing step return this directly.
    bool Fail(const char* what) {
        error = GetLastError();
        call = what;
        return false;
    }
};

namespace {

using Shared = WebRequestShared;

// A header that is missing or longer than the buffer gives an empty string. WinHTTP counts size in
// bytes, hence the division.
std::wstring QueryText(HINTERNET request, DWORD query) {
    const WinhttpFunctions* winhttp = Winhttp();
    wchar_t text[2048];
    DWORD size = sizeof(text);
    if (!winhttp->QueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                               WINHTTP_NO_HEADER_INDEX))
        return std::wstring();
    return std::wstring(text, size / sizeof(wchar_t));
}

// On a proxy's 407: the user's own logon, where the proxy takes Negotiate or
// NTLM; never a password of ours.
bool LogOnToProxy(HINTERNET request) {
    const WinhttpFunctions* winhttp = Winhttp();
    DWORD supported = 0;
    DWORD first = 0;
    DWORD target = 0;
    // A failed query, or a challenge that does not come from the proxy, gets no logon.
    if (!winhttp->QueryAuthSchemes(request, &supported, &first, &target) ||
        target != WINHTTP_AUTH_TARGET_PROXY)
        return false;
    // Negotiate is preferred when the proxy offers both, and 0 stands for neither.
    const DWORD scheme = (supported & WINHTTP_AUTH_SCHEME_NEGOTIATE) != 0
                             ? WINHTTP_AUTH_SCHEME_NEGOTIATE
                         : (supported & WINHTTP_AUTH_SCHEME_NTLM) != 0 ? WINHTTP_AUTH_SCHEME_NTLM
                                                                       : 0;
    if (scheme == 0)
        return false;
    DWORD policy = WINHTTP_AUTOLOGON_SECURITY_LEVEL_LOW;
    winhttp->SetOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY, &policy, sizeof(policy));
    // Null for name and password makes WinHTTP use the credentials of the logged-on user.
    return winhttp->SetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, scheme, nullptr, nullptr,
                                   nullptr) != FALSE;
}

// Connects, sends and collects the headers into s.response. The result is not looked at by
// RunRequest(): a failure reaches the caller through s.error and s.call, while an abandoned
// request returns without setting them because nobody waits for it.
bool OpenOnThread(Shared& s, CInternetHandle& connection) {
    const WinhttpFunctions* winhttp = Winhttp();
    connection.Attach(winhttp->Connect(s.session, s.host.c_str(), s.port, 0));
    if (!connection.IsValid())
        return s.Fail("WinHttpConnect");
    HINTERNET request =
        winhttp->OpenRequest(connection.Get(), L"GET", s.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                             WINHTTP_DEFAULT_ACCEPT_TYPES, s.secure ? WINHTTP_FLAG_SECURE : 0);
    if (request == nullptr)
        return s.Fail("WinHttpOpenRequest");
    // The caller may have given up while the handle was being made. Testing the flag and storing
    // the handle under one lock leaves no gap: either Abandon() finds the handle and closes it, or
    // this function sees the flag and closes it itself.
    EnterCriticalSection(&s.lock);
    const bool abandoned = s.abandoned;
    if (!abandoned)
        s.request = request;
    LeaveCriticalSection(&s.lock);
    if (abandoned) {
        winhttp->CloseHandle(request);
        return false;
    }
    // WinHTTP's own limits end this thread near the caller's bound where
    // closing the handle does not interrupt a call. The receive limit is the
    // body's from the start: some WinHTTPs keep the one the connection was
    // sent with for every read after it.
    const int answer = static_cast<int>(s.answerMs);
    // With the defaults, an answer bound of 3000 and a stall bound of 30000, the receive limit is
    // 30000 and the other three are 3000. The caller's own wait in Step() still ends the answer
    // after 3000.
    const int receive = static_cast<int>(s.stallMs > s.answerMs ? s.stallMs : s.answerMs);
    winhttp->SetTimeouts(request, answer, answer, answer, receive);
    ApplyUserProxy(s.session, request, s.proxy, s.url);

    bool triedLogon = false;
    DWORD status = 0;
    for (;;) {
        // Looked at again before each call that may block, so that a thread left behind stops at
        // the next step where closing the handle did not interrupt it.
        if (s.Abandoned())
            return false;
        if (!winhttp->SendRequest(
                request, s.headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : s.headers.c_str(),
                static_cast<DWORD>(s.headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
            return s.Fail("WinHttpSendRequest");
        if (s.Abandoned())
            return false;
        if (!winhttp->ReceiveResponse(request, nullptr))
            return s.Fail("WinHttpReceiveResponse");
        DWORD size = sizeof(status);
        if (!winhttp->QueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                   WINHTTP_NO_HEADER_INDEX))
            return s.Fail("WinHttpQueryHeaders");
        // Goes round a second time at most: a 407 after the logon was tried is kept as the status,
        // like any other answer.
        if (status != HTTP_STATUS_PROXY_AUTH_REQ || triedLogon || !LogOnToProxy(request))
            break;
        triedLogon = true;
    }

    WebResponse& response = s.response;
    response.status = status;
    const std::string length = NarrowBytes(QueryText(request, WINHTTP_QUERY_CONTENT_LENGTH));
    char* end = nullptr;
    response.contentLength = std::strtoull(length.c_str(), &end, 10);
    // Tells a length of 0 that was sent from none at all. Without a usable header ReadBody()
    // cannot check the body against an announced size.
    response.hasContentLength =
        !length.empty() && length.find_first_not_of("0123456789") == std::string::npos;
    if (!response.hasContentLength)
        response.contentLength = 0;
    response.contentRange = NarrowBytes(QueryText(request, WINHTTP_QUERY_CONTENT_RANGE));
    response.contentType = NarrowBytes(QueryText(request, WINHTTP_QUERY_CONTENT_TYPE));
    response.etag = NarrowBytes(QueryText(request, WINHTTP_QUERY_ETAG));
    response.lastModified = NarrowBytes(QueryText(request, WINHTTP_QUERY_LAST_MODIFIED));
    response.location = NarrowBytes(QueryText(request, WINHTTP_QUERY_LOCATION));
    wchar_t url[2100];
    DWORD urlSize = sizeof(url);
    if (winhttp->QueryOption(request, WINHTTP_OPTION_URL, url, &urlSize))
        response.finalUrl = NarrowBytes(std::wstring(url, urlSize / sizeof(wchar_t)));
    // From here on the bound is the stall's.
    DWORD stall = s.stallMs;
    // Matters when the answer bound is the longer one: with 60000 for the answer and 30000 for a
    // stall, the limit falls from 60000 to 30000 here.
    winhttp->SetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &stall, sizeof(stall));
    return true;
}

// Fetches one chunk into s.buffer. Zero bytes without an error mean the end of the body, and
// ReadBody() ends on that.
bool ReadOnThread(Shared& s, HINTERNET request) {
    s.bytes = 0;
    if (s.Abandoned())
        return false;
    // Waits for what has arrived and reads no more than that: a read for a
    // whole buffer may wait until the buffer is full.
    DWORD available = 0;
    if (!Winhttp()->QueryDataAvailable(request, &available))
        return s.Fail("WinHttpQueryDataAvailable");
    if (available == 0 || s.Abandoned())
        return true;
    // Takes no more than the buffer holds. If 100000 bytes have arrived, 65536 are read now and
    // the rest by later kRead commands.
    return Winhttp()->ReadData(request, s.buffer, available < kChunkBytes ? available : kChunkBytes,
                               &s.bytes) != FALSE ||
           s.Fail("WinHttpReadData");
}

// The thread's loop: it sleeps until go, runs one command and signals done, until it is told to
// stop. It works on the shared block alone, since the CWebRequest may be destroyed while a call is
// still blocking.
unsigned __stdcall RunRequest(void* argument) {
    Shared& s = *static_cast<Shared*>(argument);
    // Kept for the life of the thread, because the request opened on it is still read by later
    // commands.
    CInternetHandle connection;
    for (;;) {
        WaitForSingleObject(s.go.Get(), INFINITE);
        EnterCriticalSection(&s.lock);
        // The flag outranks the stored command, so a wake-up from Abandon() is not taken for a
        // repeat of the last kOpen or kRead.
        const int command = s.abandoned ? kStop : s.command;
        HINTERNET request = s.request;
        LeaveCriticalSection(&s.lock);
        if (command == kStop)
            break;
        // Cleared for each command, or an earlier result would be taken for this one's.
        s.error = 0;
        s.call = "";
        if (command == kOpen)
            OpenOnThread(s, connection);
        else
            ReadOnThread(s, request);
        // Signalled after the results are written. From here until the next go the thread leaves
        // them alone, so the caller reads them without the lock.
        SetEvent(s.done.Get());
    }
    // The request is closed before the connection it was opened on, and is null here if Abandon()
    // already took it. Release() comes last because it may free s.
    if (HINTERNET request = s.TakeRequest())
        Winhttp()->CloseHandle(request);
    connection.Close();
    s.Release();
    return 0;
}

// Sorts WinHTTP's codes into the failures callers tell apart. The same code can mean two things: a
// timeout is TimedOut while opening but Stalled while reading the body, and a lost connection is
// Unreachable or Cut in the same way.
WebFailure FailureOf(DWORD error, bool reading, bool secure) {
    switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_AUTODETECTION_FAILED:
    case ERROR_WINHTTP_AUTO_PROXY_SERVICE_ERROR:
        return WebFailure::Unreachable;
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return reading ? WebFailure::Cut : WebFailure::Unreachable;
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT: // the socket's own, as some WinHTTPs pass it on
        return reading ? WebFailure::Stalled : WebFailure::TimedOut;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
        return WebFailure::RefusedCertificate;
    case ERROR_WINHTTP_REDIRECT_FAILED:
        return secure ? WebFailure::RedirectToHttp : WebFailure::Failed;
    case ERROR_WINHTTP_OPERATION_CANCELLED:
        return WebFailure::Cancelled;
    default:
        return WebFailure::Failed;
    }
}

WebResult Failure(WebFailure failure, const std::string& detail) {
    WebResult result;
    result.failure = failure;
    result.detail = detail;
    return result;
}

} // namespace

CWebRequest::~CWebRequest() {
    Abandon();
}

// Ends the caller's part without waiting for the thread. Calling it again does nothing, so the
// destructor, a new Open() and the failure paths can all use it.
void CWebRequest::Abandon() {
    if (m_shared == nullptr)
        return;
    // The flag is set before go is signalled, so the thread finds it when it wakes. The handle is
    // taken out in the same locked step, which leaves its closing to this side.
    EnterCriticalSection(&m_shared->lock);
    m_shared->abandoned = true;
    HINTERNET request = m_shared->request;
    m_shared->request = nullptr;
    LeaveCriticalSection(&m_shared->lock);
    SetEvent(m_shared->go.Get());
    // Where the system allows it, this ends a call the thread is blocked in.
    if (request != nullptr)
        Winhttp()->CloseHandle(request);
    // The thread may still be inside a call and keeps the block alive with its own reference.
    m_shared->Release();
    m_shared = nullptr;
}

// Runs one command on the thread and waits for its end. When it returns a failure the request is
// already abandoned and m_shared is null; after success it stays open for the next command. Needs
// m_shared to be set.
WebResult CWebRequest::Step(int command, unsigned long boundMs, WebFailure onTimeout) {
    WebRequestShared& s = *m_shared;
    EnterCriticalSection(&s.lock);
    s.command = command;
    LeaveCriticalSection(&s.lock);
    SetEvent(s.go.Get());
    HANDLE waits[2] = {s.done.Get(),
                       m_options.cancel != nullptr ? m_options.cancel->Event() : nullptr};
    // Without a signal, or when its event could not be made, only done is waited for, since a null
    // handle would make the wait fail.
    const DWORD count = waits[1] != nullptr ? 2 : 1;
    // If both are signalled the lower index is reported, so a command that has finished counts
    // even when a cancel came at the same moment.
    const DWORD waited = WaitForMultipleObjects(count, waits, FALSE, boundMs);
    if (waited == WAIT_OBJECT_0) {
        // Both are tested, so that a call that failed but left an error code of 0 is not taken for
        // a success.
        if (s.error == 0 && *s.call == '\0')
            return WebResult();
        WebResult result;
        result.failure = FailureOf(s.error, command == kRead, m_secure);
        result.systemError = s.error;
        // WinHTTP's own limit may end a stall a moment before ours: said alike.
        result.detail = result.failure == WebFailure::Stalled
                            ? m_url + ": the server sent nothing for " + Duration(boundMs)
                            : m_url + ": " + s.call + ": " + ErrorText(s.error);
        // The texts above are built first, because s may be gone once the caller's reference is
        // released.
        Abandon();
        return result;
    }
    // The thread may still be writing its results, so nothing of s is read from here on.
    Abandon();
    if (waited == WAIT_OBJECT_0 + 1)
        return Failure(WebFailure::Cancelled, m_url);
    if (waited != WAIT_TIMEOUT)
        return Failure(WebFailure::Failed, m_url + ": the wait for the request failed");
    return Failure(onTimeout,
                   m_url +
                       (onTimeout == WebFailure::Stalled ? ": the server sent nothing for "
                                                         : ": no answer within ") +
                       Duration(boundMs));
}

// Starts afresh: an earlier request of this object is dropped and its response and byte count are
// cleared. Bad input is refused before a thread is made.
WebResult CWebRequest::Open(const CWebSession& session, const WebAddress& address,
                            const std::string& path, const WebRequestOptions& options) {
    Abandon();
    m_options = options;
    m_response = WebResponse();
    m_bytesRead = 0;
    m_secure = address.secure;
    m_url = FormatWebAddress(address, path);
    if (!session.IsOpen())
        return Failure(WebFailure::Unavailable, m_url + ": no web session");
    if (options.cancel != nullptr && options.cancel->IsCancelled())
        return Failure(WebFailure::Cancelled, m_url);
    // A blank or a line break would break up the request line, which is made of parts set apart by
    // blanks.
    if (path.empty() || path[0] != '/' || path.find_first_of(" \r\n") != std::string::npos)
        return Failure(WebFailure::BadAddress, m_url + ": not a request path");
    // The validator comes from a server and is put into a header line; a line break in it would
    // start another header.
    for (const char c : options.ifRange)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return Failure(WebFailure::Failed, m_url + ": the validator holds a control character");

    // Filled without the lock, since no other thread knows the block until _beginthreadex gets it.
    auto* shared = new WebRequestShared;
    shared->session = session.Handle();
    shared->proxy = session.Proxy();
    shared->host = WidenBytes(address.host);
    shared->port = address.port;
    shared->secure = address.secure;
    shared->path = WidenBytes(path);
    shared->url = WidenBytes(m_url);
    // A start of 1000 gives "Range: bytes=1000-", all from that byte on. If-Range has a meaning
    // only beside a range, so it is left out without one.
    if (options.rangeStart > 0) {
        std::string headers = "Range: bytes=" + std::to_string(options.rangeStart) + "-\r\n";
        if (!options.ifRange.empty())
            headers += "If-Range: " + options.ifRange + "\r\n";
        shared->headers = WidenBytes(headers);
    }
    shared->answerMs = options.answerBoundMs;
    shared->stallMs = options.stallBoundMs;
    // No thread holds the second reference yet, so the block is deleted outright; a single
    // Release() would leave the count at 1.
    if (!shared->go.IsValid() || !shared->done.IsValid()) {
        delete shared;
        return Failure(WebFailure::Failed, m_url + ": no events for the request");
    }
    const uintptr_t thread = _beginthreadex(nullptr, 0, RunRequest, shared, 0, nullptr);
    if (thread == 0) {
        delete shared;
        return Failure(WebFailure::Failed, m_url + ": no thread for the request");
    }
    // Closes just the handle; the thread runs on. It is never joined, and its reference keeps the
    // block alive until it ends.
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    m_shared = shared;

    WebResult result = Step(kOpen, options.answerBoundMs, WebFailure::TimedOut);
    if (!result.Ok())
        return result;
    // A copy, so that Response() still answers after the shared block has been released.
    m_response = m_shared->response;
    // WinHTTP refuses to follow https to http; a server may still point
    // there, and the URL that answered is checked all the same.
    const bool toHttp = LeavesHttps(m_response);
    if (m_secure && toHttp) {
        Abandon();
        WebResult refused =
            Failure(WebFailure::RedirectToHttp,
                    m_url + " sent the request to " +
                        (m_response.location.empty() ? m_response.finalUrl : m_response.location));
        refused.status = m_response.status;
        return refused;
    }
    return result;
}

// Reads until the thread reports zero bytes. Each way out abandons the request, here or inside
// Step(), so a body can be read once per Open().
WebResult CWebRequest::ReadBody(WebSink& sink, unsigned long long maxBytes) {
    if (m_shared == nullptr)
        return Failure(WebFailure::Failed, m_url + ": the request is not open");
    // An announced size that is too large is refused before a byte reaches the sink; a size equal
    // to maxBytes is allowed.
    if (m_response.hasContentLength && m_response.contentLength > maxBytes) {
        Abandon();
        return Failure(WebFailure::TooLarge,
                       m_url + ": " + std::to_string(m_response.contentLength) +
                           " bytes announced, at most " + std::to_string(maxBytes) + " expected");
    }
    for (;;) {
        WebResult result = Step(kRead, m_options.stallBoundMs, WebFailure::Stalled);
        if (!result.Ok())
            return result;
        // The thread waits for go after each command, so the count and the buffer hold still until
        // the next Step().
        const DWORD received = m_shared->bytes;
        if (received == 0) {
            Abandon();
            // A connection that ends early can look like a normal end of the body, and the
            // announced length shows the difference. Without one, the end is taken as it comes.
            if (m_response.hasContentLength && m_bytesRead != m_response.contentLength)
                return Failure(WebFailure::Cut, m_url + ": the connection ended after " +
                                                    std::to_string(m_bytesRead) + " of " +
                                                    std::to_string(m_response.contentLength) +
                                                    " bytes");
            return result;
        }
        // m_bytesRead never passes maxBytes, so this cannot wrap. With a maximum of 100, 90 bytes
        // read and 20 received, room is 10: ten bytes go to the sink, and then the body fails as
        // TooLarge.
        const unsigned long long room = maxBytes - m_bytesRead;
        const DWORD take = received > room ? static_cast<DWORD>(room) : received;
        if (take > 0 && !sink.Write(m_shared->buffer, take)) {
            Abandon();
            return Failure(WebFailure::Failed, m_url + ": the received bytes could not be kept");
        }
        m_bytesRead += take;
        if (take < received) {
            Abandon();
            return Failure(WebFailure::TooLarge,
                           m_url + ": more than " + std::to_string(maxBytes) + " bytes sent");
        }
    }
}

namespace {

// Appends to a string it only refers to, so the string has to outlive the sink. The size is
// bounded by ReadBody().
class StringSink : public WebSink {
public:
    explicit StringSink(std::string& text) : m_text(text) {}
    bool Write(const char* data, unsigned long size) override {
        m_text.append(data, size);
        return true;
    }

private:
    std::string& m_text;
};

} // namespace

// Opens and reads in one go, with the request ending when this returns. After a failed read
// content may hold the first part of the file, so it counts only with a successful result.
WebResult ReadWebFile(const CWebSession& session, const WebAddress& address,
                      const std::string& path, unsigned long long maxBytes,
                      const WebRequestOptions& options, std::string& content,
                      WebResponse* response) {
    content.clear();
    CWebRequest request;
    WebResult result = request.Open(session, address, path, options);
    // Handed over before the result is checked, so the caller can see the headers of an answer
    // that is refused below. If no answer came, it is an empty response.
    if (response != nullptr)
        *response = request.Response();
    if (!result.Ok())
        return result;
    // A 206 is refused too, so options with a rangeStart do not suit this function when the server
    // honours the range.
    if (request.Response().status != HTTP_STATUS_OK) {
        result.failure = WebFailure::HttpStatus;
        result.status = request.Response().status;
        result.detail = FormatWebAddress(address, path);
        return result;
    }
    StringSink sink(content);
    return request.ReadBody(sink, maxBytes);
}
