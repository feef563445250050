#pragma once
// How a request to a web server ended, as a value: what failed, in words a
// log line can carry, with the system's error and the HTTP status behind it.

#include <string>

enum class WebFailure {
    None,
    BadAddress,         // the address or the package path cannot be asked for
    Unavailable,        // WinHTTP could not be loaded
    Unreachable,        // no connection: name not found, refused, reset, no route
    TimedOut,           // no answer within the bound
    Stalled,            // the body stopped arriving
    Cut,                // the connection ended before the body did
    RefusedCertificate, // the server's certificate is not one the system trusts for it
    RedirectToHttp,     // an https address sent the request to plain http
    HttpStatus,         // the server answered, but not with the file
    TooLarge,           // more than the caller allows
    Cancelled,          // stopped from another thread
    Failed,             // anything else the system reported, or the sink refused
};

struct WebResult {
    WebFailure failure = WebFailure::None;
    unsigned long systemError = 0; // 0: none
    unsigned long status = 0;      // the HTTP status, when one came
    std::string detail;            // what was asked, or the system's words

    bool Ok() const { return failure == WebFailure::None; }
};

// "timed out", "HTTP status", ... as a log names each failure.
const char* WebFailureName(WebFailure failure);

// One line: the failure's name, the status or system error, the detail.
std::string WebResultLine(const WebResult& result);
