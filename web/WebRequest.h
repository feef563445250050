#pragma once
// One GET of a file from a web server. The WinHTTP calls run on a thread of
// the request's own while the caller waits with bounds of its own choosing:
// the answer (connection, request and headers together), each stretch of
// the body without a byte, and a stop signal from any other thread. A wait
// that ends early leaves the thread behind, never the caller; the thread
// then touches nothing of the caller's and ends when its call does.

#include "web/WebAddress.h"
#include "web/WebCancel.h"
#include "web/WebResponse.h"
#include "web/WebResult.h"
#include "web/WebSession.h"

#include <string>

struct WebRequestOptions {
    unsigned long answerBoundMs = 3000; // connection, request and headers
    unsigned long stallBoundMs = 30000; // the body: longest wait for a byte
    // Above 0: asks for the file from this byte on ("Range: bytes=N-").
    unsigned long long rangeStart = 0;
    // With a range: the ETag or Last-Modified the kept bytes came with, sent
    // as If-Range, so that a changed file comes whole (200) instead.
    std::string ifRange;
    const CWebCancel* cancel = nullptr;
};

// Where a body goes, chunk by chunk, on the caller's thread. False stops
// the read (it fails).
class WebSink {
public:
    virtual bool Write(const char* data, unsigned long size) = 0;

protected:
    ~WebSink() = default;
};

struct WebRequestShared;

class CWebRequest {
public:
    CWebRequest() = default;
    ~CWebRequest();
    CWebRequest(const CWebRequest&) = delete;
    CWebRequest& operator=(const CWebRequest&) = delete;

    // Sends the request for path (as JoinWebPath makes it) and waits for the
    // status and headers. Any status is a success here; a redirect from https
    // to http is not.
    WebResult Open(const CWebSession& session, const WebAddress& address, const std::string& path,
                   const WebRequestOptions& options);
    const WebResponse& Response() const { return m_response; }

    // Reads the body into sink, never more than maxBytes: a longer body
    // (announced or sent) fails as TooLarge, a shorter one than announced as
    // Cut. The sink keeps what arrived before any failure.
    WebResult ReadBody(WebSink& sink, unsigned long long maxBytes);

    // Received body bytes so far.
    unsigned long long BytesRead() const { return m_bytesRead; }

private:
    WebResult Step(int command, unsigned long boundMs, WebFailure onTimeout);
    void Abandon();

    WebRequestShared* m_shared = nullptr;
    WebRequestOptions m_options;
    WebResponse m_response;
    bool m_secure = false;
    std::string m_url;
    unsigned long long m_bytesRead = 0;
};

// A small file (settings, a signature, an index) whole: only a 200 answer
// counts, and at most maxBytes of it.
WebResult ReadWebFile(const CWebSession& session, const WebAddress& address,
                      const std::string& path, unsigned long long maxBytes,
                      const WebRequestOptions& options, std::string& content,
                      WebResponse* response = nullptr);
