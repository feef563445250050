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

// What a download may send as If-Range to resume bytes kept from an answer
// with these headers: its ETag when strong, else its Last-Modified; empty
// when neither can tell the same file from another (no resume then).
std::string ResumeValidator(const std::string& etag, const std::string& lastModified);

// How the answer to a request for the rest of a file goes on from the bytes
// kept.
enum class ResumeAnswer {
    Continue, // 206 with the rest: the kept bytes, then the body
    Restart,  // 200 with the whole file: the kept bytes go
    Refused,  // a 206 of another range or another total: nothing of it is taken
    Other,    // any other status: the request failed as any other would
};

// kept: the bytes kept (above 0), total: the file's size as indexed.
ResumeAnswer JudgeResumeAnswer(const WebResponse& response, unsigned long long kept,
                               unsigned long long total);
