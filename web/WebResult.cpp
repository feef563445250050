/*
 * Turns a WebResult into one line of log text: the failure's fixed name first, then whichever of
 * status, system error and detail are set.
 */
#include "web/WebResult.h"

// Returns string literals, so the caller never frees them. The switch has no default, which lets a
// compiler warn when a new enumerator lacks a name; the last return covers values outside the
// enum.
const char* WebFailureName(WebFailure failure) {
    switch (failure) {
    case WebFailure::None:
        return "ok";
    case WebFailure::BadAddress:
        return "bad address";
    case WebFailure::Unavailable:
        return "web access unavailable";
    case WebFailure::Unreachable:
        return "unreachable";
    case WebFailure::TimedOut:
        return "timed out";
    case WebFailure::Stalled:
        return "stalled";
    case WebFailure::Cut:
        return "cut off";
    case WebFailure::RefusedCertificate:
        return "certificate refused";
    case WebFailure::RedirectToHttp:
        return "redirect to http refused";
    case WebFailure::HttpStatus:
        return "HTTP status";
    case WebFailure::TooLarge:
        return "too large";
    case WebFailure::Cancelled:
        return "cancelled";
    case WebFailure::Failed:
        return "failed";
    }
    return "failed";
}

// Zero or empty parts are left out: a 404 with detail "a.zip" gives "HTTP status 404: a.zip", and
// a success with status 200 and no detail gives "ok 200".
std::string WebResultLine(const WebResult& result) {
    std::string line = WebFailureName(result.failure);
    if (result.status != 0)
        line += " " + std::to_string(result.status);
    if (result.systemError != 0)
        line += " (error " + std::to_string(result.systemError) + ")";
    if (!result.detail.empty())
        line += ": " + result.detail;
    return line;
}
