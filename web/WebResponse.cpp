/*
 * Decides from a server's status and headers whether a download may go on, without any network
 * access or stored state. JudgeResumeAnswer passes the Content-Range text to ParseContentRange,
 * which walks it with ReadNumber and one shared position, then compares the range with the bytes
 * already kept. LeavesHttps and ResumeValidator stand apart, the first comparing schemes through
 * BeginsNoCase.
 */
#include "web/WebResponse.h"

namespace {

// Digits at text[at...] as a number; false when there are none or it overflows.
bool ReadNumber(const std::string& text, std::string::size_type& at, unsigned long long& value) {
    const std::string::size_type start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const unsigned digit = static_cast<unsigned>(text[at] - '0');
        // Tests before multiplying, as unsigned arithmetic would wrap silently. With
        // 1844674407370955161 read so far, a next digit of 5 still fits 64 bits and a 6 is turned
        // down.
        if (value > (~0ULL - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++at;
    }
    return at > start;
}

// Only text is folded to lower case, so prefix must be given in lower case.
bool BeginsNoCase(const std::string& text, const char* prefix) {
    std::string::size_type i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool LeavesHttps(const WebResponse& response) {
    const bool redirect = response.status >= 300 && response.status < 400;
    if (redirect && !response.location.empty() && !BeginsNoCase(response.location, "https://") &&
        BeginsNoCase(response.location, "http:"))
        return true;
    // A relative Location such as "/file" names no scheme and falls through to here. An empty
    // finalUrl counts as staying on https.
    return !response.finalUrl.empty() && !BeginsNoCase(response.finalUrl, "https://");
}

bool ParseContentRange(const std::string& text, ContentRange& range) {
    static const char kUnit[] = "bytes ";
    if (text.compare(0, sizeof(kUnit) - 1, kUnit) != 0)
        return false;
    std::string::size_type at = sizeof(kUnit) - 1;
    ContentRange read;
    // The order matters: each step moves at past what it read, and the size tests come before
    // text[at] is looked at. For "bytes 100-249/250" this leaves at on the 2 of 250.
    if (!ReadNumber(text, at, read.first) || at >= text.size() || text[at++] != '-' ||
        !ReadNumber(text, at, read.last) || at >= text.size() || text[at++] != '/')
        return false;
    // A "*" must be the last character. It gives no total to hold last against, so the order of
    // first and last is tested separately below.
    if (at + 1 == text.size() && text[at] == '*')
        read.total = 0;
    else if (!ReadNumber(text, at, read.total) || at != text.size() || read.last >= read.total)
        return false;
    if (read.first > read.last)
        return false;
    // Written only once everything has passed, so a false return leaves the caller's range
    // untouched.
    range = read;
    return true;
}

std::string ResumeValidator(const std::string& etag, const std::string& lastModified) {
    // A weak tag may not stand in If-Range; a tag is quoted.
    if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"')
        return etag;
    return lastModified;
}

ResumeAnswer JudgeResumeAnswer(const WebResponse& response, unsigned long long kept,
                               unsigned long long total) {
    if (response.status == 200)
        return ResumeAnswer::Restart;
    if (response.status != 206)
        return ResumeAnswer::Other;
    ContentRange range;
    // With 100 bytes kept of 250, only "bytes 100-249/250" passes, and a Content-Length, if sent,
    // must be 150. An unknown total reads as 0 and so is refused for any nonzero total.
    if (!ParseContentRange(response.contentRange, range) || range.first != kept ||
        range.total != total || range.last + 1 != total ||
        (response.hasContentLength && response.contentLength != total - kept))
        return ResumeAnswer::Refused;
    return ResumeAnswer::Continue;
}
