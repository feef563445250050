#pragma once
// What a web server answered to a request, before its body: the status and
// the headers that downloads and resumes decide on.

#include <string>

struct WebResponse {
    unsigned long status = 0;
    bool hasContentLength = false;
    unsigned long long contentLength = 0;
    std::string contentRange; // as sent, "" when absent
    std::string contentType;
    std::string etag;
    std::string lastModified;
    std::string location; // of a redirect that was not followed
    std::string finalUrl; // after the redirects that were followed
};

// A byte range as "Content-Range: bytes FIRST-LAST/TOTAL" gives it; total is
// 0 when the server wrote "*".
struct ContentRange {
    unsigned long long first = 0;
    unsigned long long last = 0;
    unsigned long long total = 0;
};

// False for anything but "bytes FIRST-LAST/TOTAL" (or ".../*") with
// FIRST <= LAST < TOTAL.
bool ParseContentRange(const std::string& text, ContentRange& range);

// Whether the answer to an https request leaves https: a redirect not
// followed whose Location is http://, or a final URL that is not https://
// (schemes in any case).
bool LeavesHttps(const WebResponse& response);
