#include "web/WebAddress.h"
#include "web/WebResponse.h"
#include "web/WebResult.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AddressCase {
    const char* text;
    bool ok;
    bool secure;
    const char* host;
    unsigned short port;
    const char* folder;
};

TEST(WebAddress, ReadsWhatASettingNames) {
    const AddressCase cases[] = {
        {"https://updates.example.com/app/", true, true, "updates.example.com", 443, "/app/"},
        {"HTTPS://Updates.Example.com/App", true, true, "Updates.Example.com", 443, "/App/"},
        {"http://127.0.0.1:8080/a/b/", true, false, "127.0.0.1", 8080, "/a/b/"},
        {"http://host", true, false, "host", 80, "/"},
        {"https://host:443", true, true, "host", 443, "/"},
        {"http://[::1]:81/x/", true, false, "::1", 81, "/x/"},
        {"https://cdn.example.com/my%20app/v1/", true, true, "cdn.example.com", 443,
         "/my%20app/v1/"},
        // Refused, each with a reason.
        {"ftp://host/app/", false, false, "", 0, ""},
        {"\\\\server\\share", false, false, "", 0, ""},
        {"https:/host/app/", false, false, "", 0, ""},
        {"https://user:secret@host/app/", false, false, "", 0, ""},
        {"https://host@evil.example/app/", false, false, "", 0, ""},
        {"https:///app/", false, false, "", 0, ""},
        {"https://host:/app/", false, false, "", 0, ""},
        {"https://host:0/app/", false, false, "", 0, ""},
        {"https://host:65536/app/", false, false, "", 0, ""},
        {"https://host:80a/app/", false, false, "", 0, ""},
        {"https://ho st/app/", false, false, "", 0, ""},
        {"https://h\xc3\xb6st/app/", false, false, "", 0, ""},
        {"https://[::1/app/", false, false, "", 0, ""},
        {"https://[::1]x/app/", false, false, "", 0, ""},
        {"https://host/app/?v=1", false, false, "", 0, ""},
        {"https://host/app/#top", false, false, "", 0, ""},
        {"https://host/my app/", false, false, "", 0, ""},
        {"https://host/app\\sub/", false, false, "", 0, ""},
        {"https://host/caf\xc3\xa9/", false, false, "", 0, ""},
        {"https://host/app/%zz/", false, false, "", 0, ""},
        {"https://host/app/%2", false, false, "", 0, ""},
        {"https://host/app/../etc/", false, false, "", 0, ""},
        {"https://host/./app/", false, false, "", 0, ""},
        {"https://host/app/..", false, false, "", 0, ""},
    };
    for (const AddressCase& c : cases) {
        WebAddress address;
        std::string reason;
        const bool ok = ParseWebAddress(c.text, address, reason);
        EXPECT_EQ(ok, c.ok) << c.text << ": " << reason;
        if (ok && c.ok) {
            EXPECT_EQ(address.secure, c.secure) << c.text;
            EXPECT_EQ(address.host, c.host) << c.text;
            EXPECT_EQ(address.port, c.port) << c.text;
            EXPECT_EQ(address.folder, c.folder) << c.text;
        } else if (!ok) {
            EXPECT_FALSE(reason.empty()) << c.text;
        }
    }
    WebAddress address;
    std::string reason;
    EXPECT_TRUE(
        ParseWebAddress(("https://host/" + std::string(2000, 'a')).c_str(), address, reason));
    EXPECT_FALSE(
        ParseWebAddress(("https://host/" + std::string(2048, 'a')).c_str(), address, reason));
}

TEST(WebAddress, ItsUrlShowsThePortOnlyWhenNotTheDefault) {
    WebAddress address;
    std::string reason;
    ASSERT_TRUE(ParseWebAddress("https://host:443/app", address, reason));
    EXPECT_EQ(FormatWebAddress(address), "https://host/app/");
    ASSERT_TRUE(ParseWebAddress("http://[::1]:8080/app/", address, reason));
    EXPECT_EQ(FormatWebAddress(address, "/app/a.txt"), "http://[::1]:8080/app/a.txt");
    EXPECT_TRUE(LooksLikeWebAddress("HtTpS://x"));
    EXPECT_TRUE(LooksLikeWebAddress("http://"));
    EXPECT_FALSE(LooksLikeWebAddress("\\\\srv\\http://"));
    EXPECT_FALSE(LooksLikeWebAddress("http:"));
}

TEST(WebAddress, APackagePathJoinsSegmentBySegmentPercentEncoded) {
    const struct {
        const char* relative;
        const char* path; // nullptr: refused
    } cases[] = {
        {"a.txt", "/app/a.txt"},
        {"bin\\App.dll", "/app/bin/App.dll"},
        {"bin/sub\\x.y", "/app/bin/sub/x.y"},
        {"my file.txt", "/app/my%20file.txt"},
        {"a+b&c=d;e,f@g:h!i'(j)*k$l", "/app/a%2Bb%26c%3Dd%3Be%2Cf%40g%3Ah%21i%27%28j%29%2Ak%24l"},
        {"100%.txt", "/app/100%25.txt"},
        {"q?#.txt", "/app/q%3F%23.txt"},
        {"-._~AZaz09", "/app/-._~AZaz09"},
        // UTF-8 bytes as they come: "ソ\表.txt" after conversion from code page 932.
        {"\xe3\x82\xbd\\\xe8\xa1\xa8.txt", "/app/%E3%82%BD/%E8%A1%A8.txt"},
        {"caf\xc3\xa9", "/app/caf%C3%A9"},
        {"...", "/app/..."},
        {"", nullptr},
        {"\\a.txt", nullptr},
        {"/a.txt", nullptr},
        {"a\\\\b", nullptr},
        {"a\\", nullptr},
        {"..\\a", nullptr},
        {"a/../b", nullptr},
        {"./a", nullptr},
        {"a\tb", nullptr},
        {"a\nb", nullptr},
        {"a\x7f", nullptr},
    };
    WebAddress address;
    std::string reason;
    ASSERT_TRUE(ParseWebAddress("https://host/app/", address, reason));
    for (const auto& c : cases) {
        std::string path = "untouched";
        const bool ok = JoinWebPath(address, c.relative, path, reason);
        EXPECT_EQ(ok, c.path != nullptr) << c.relative << ": " << reason;
        EXPECT_EQ(path, c.path != nullptr ? c.path : "untouched") << c.relative;
    }
}

TEST(WebResponse, AContentRangeReadsOnlyWhenWellFormed) {
    const struct {
        const char* text;
        bool ok;
        unsigned long long first, last, total;
    } cases[] = {
        {"bytes 0-99/100", true, 0, 99, 100},
        {"bytes 500-999/1000", true, 500, 999, 1000},
        {"bytes 5-5/*", true, 5, 5, 0},
        {"bytes 0-18446744073709551614/18446744073709551615", true, 0, 18446744073709551614ULL,
         18446744073709551615ULL},
        {"bytes 0-99/99", false, 0, 0, 0},
        {"bytes 10-9/100", false, 0, 0, 0},
        {"bytes */100", false, 0, 0, 0},
        {"bytes 0-99/100 ", false, 0, 0, 0},
        {"bytes -5/100", false, 0, 0, 0},
        {"items 0-99/100", false, 0, 0, 0},
        {"bytes 0-99/18446744073709551616", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ContentRange range;
        EXPECT_EQ(ParseContentRange(c.text, range), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(range.first, c.first) << c.text;
            EXPECT_EQ(range.last, c.last) << c.text;
            EXPECT_EQ(range.total, c.total) << c.text;
        }
    }
}

TEST(WebResponse, AnAnswerToHttpsThatPointsToPlainHttpIsSeen) {
    const struct {
        unsigned long status;
        const char* location;
        const char* finalUrl;
        bool leaves;
    } cases[] = {
        {200, "", "https://host/app/a.txt", false},
        {200, "", "HTTPS://host/app/a.txt", false},
        {200, "", "http://host/app/a.txt", true},
        {302, "http://host/app/a.txt", "https://host/app/a.txt", true},
        {301, "HTTP://host/a", "https://host/a", true},
        {302, "https://other/app/a.txt", "https://host/app/a.txt", false},
        {302, "/elsewhere/a.txt", "https://host/app/a.txt", false},
        {302, "//other/a.txt", "https://host/app/a.txt", false},
        {200, "http://host/ignored-without-a-redirect", "https://host/a", false},
        {200, "", "", false},
    };
    for (const auto& c : cases) {
        WebResponse response;
        response.status = c.status;
        response.location = c.location;
        response.finalUrl = c.finalUrl;
        EXPECT_EQ(LeavesHttps(response), c.leaves)
            << c.status << " " << c.location << " " << c.finalUrl;
    }
}

// Only a strong tag or a date can tell that the server still serves the
// bytes kept; a weak tag may not stand in If-Range.
TEST(WebResponse, AResumeSendsAStrongTagOrElseTheDate) {
    const char* const date = "Tue, 15 Dec 2026 10:00:00 GMT";
    const struct {
        const char* etag;
        const char* lastModified;
        const char* validator;
    } cases[] = {
        {"\"5f-3a\"", date, "\"5f-3a\""},
        {"\"5f-3a\"", "", "\"5f-3a\""},
        {"W/\"5f-3a\"", date, date},
        {"W/\"5f-3a\"", "", ""},
        {"5f-3a", date, date}, // not a tag: unquoted
        {"\"", date, date},
        {"", date, date},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResumeValidator(c.etag, c.lastModified), c.validator)
            << c.etag << " | " << c.lastModified;
}

// 100 bytes kept of a file of 1000: only the rest, all of it, continues.
TEST(WebResponse, OnlyTheRestOfTheIndexedFileContinuesAResume) {
    const struct {
        const char* what;
        unsigned long status;
        const char* contentRange;
        long long contentLength; // -1: none announced
        ResumeAnswer answer;
    } cases[] = {
        {"the rest", 206, "bytes 100-999/1000", 900, ResumeAnswer::Continue},
        {"the rest, no length", 206, "bytes 100-999/1000", -1, ResumeAnswer::Continue},
        {"the whole file again", 200, "", 1000, ResumeAnswer::Restart},
        {"from another byte", 206, "bytes 0-999/1000", 1000, ResumeAnswer::Refused},
        {"not to the end", 206, "bytes 100-499/1000", 400, ResumeAnswer::Refused},
        {"another total", 206, "bytes 100-1099/1100", 1000, ResumeAnswer::Refused},
        {"an unknown total", 206, "bytes 100-999/*", 900, ResumeAnswer::Refused},
        {"a length that is not the rest", 206, "bytes 100-999/1000", 901, ResumeAnswer::Refused},
        {"no range said", 206, "", 900, ResumeAnswer::Refused},
        {"beyond the end", 416, "bytes */1000", 0, ResumeAnswer::Other},
        {"gone", 404, "", 9, ResumeAnswer::Other},
    };
    for (const auto& c : cases) {
        WebResponse response;
        response.status = c.status;
        response.contentRange = c.contentRange;
        response.hasContentLength = c.contentLength >= 0;
        response.contentLength =
            c.contentLength >= 0 ? static_cast<unsigned long long>(c.contentLength) : 0;
        EXPECT_EQ(JudgeResumeAnswer(response, 100, 1000), c.answer) << c.what;
    }
}

TEST(WebResult, OneLineNamesWhatFailedAndWhy) {
    WebResult result;
    EXPECT_EQ(WebResultLine(result), "ok");
    result.failure = WebFailure::HttpStatus;
    result.status = 404;
    result.detail = "https://host/app/options.ini";
    EXPECT_EQ(WebResultLine(result), "HTTP status 404: https://host/app/options.ini");
    result = WebResult();
    result.failure = WebFailure::Unreachable;
    result.systemError = 12029;
    result.detail = "http://127.0.0.1:9/: WinHttpSendRequest: cannot connect";
    EXPECT_EQ(WebResultLine(result),
              "unreachable (error 12029): http://127.0.0.1:9/: WinHttpSendRequest: cannot connect");
}

} // namespace
