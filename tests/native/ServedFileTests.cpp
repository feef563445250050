// What a web server answered for a file of an update folder, judged: the
// file, or what the server gets wrong and what to change on it.
#include "web/ServedFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds an answer the server did give. An expected size of -1 is passed on as it is, for a file
// whose size is not known; a length of -1 stands for a response without a Content-Length.
ServedAnswer Answer(const char* name, unsigned long status, const char* type, const char* start,
                    long long expected = -1, long long length = -1) {
    ServedAnswer answer;
    answer.name = name;
    answer.response.status = status;
    answer.response.contentType = type;
    answer.start = start;
    answer.expectedSize = expected;
    // Zero is a length a server can state, so only a negative value leaves the header out.
    if (length >= 0) {
        answer.response.hasContentLength = true;
        answer.response.contentLength = static_cast<unsigned long long>(length);
    }
    // A status other than 200 is set in the response and also as the failure of the request, so
    // that both parts of the answer agree.
    if (status != 200) {
        answer.result.failure = WebFailure::HttpStatus;
        answer.result.status = status;
    }
    return answer;
}

// Builds a request that ended without a usable answer. Only the redirect has an HTTP status, 302,
// and a location; the other failures keep status 0, as no response was received.
ServedAnswer Failed(const char* name, WebFailure failure, const char* location = "") {
    ServedAnswer answer;
    answer.name = name;
    answer.result.failure = failure;
    answer.result.detail = "https://updates.example.com/app/options.ini";
    answer.response.status = failure == WebFailure::RedirectToHttp ? 302 : 0;
    answer.response.location = location;
    return answer;
}

TEST(ServedFile, EachThingAServerGetsWrongIsNamedWithItsFix) {
    // IIS answers 404 both for a missing file and for an extension it has no MIME type for; 404.3
    // in the page is its code for the latter. The same status with a plain "Not Found" is judged
    // Missing, so the start of the body decides.
    const char* iisPage = "<!DOCTYPE html><html><head><title>IIS 10.0 Detailed Error - 404.3 - "
                          "Not Found</title>... add a MIME map.";
    // An HTML page is an error unless the name itself is that of a page, as with help/index.html.
    // The start of the body gives it away even after a line break or in small letters. If only the
    // type says HTML, the size decides: 48 bytes where 5000 are expected is a page, while 10 of 10
    // is the file itself and only a warning about its type. With a fitting type, 12 bytes instead
    // of 10 mean another copy of the file.
    const struct {
        const char* label;
        ServedAnswer answer;
        ServedVerdict verdict;
        ServedKind kind;
        const char* problem; // a part of it
        const char* fix;     // a part of it
    } cases[] = {
        {"the file", Answer("2.0/app.dll", 200, "application/octet-stream", "MZ", 10, 10),
         ServedVerdict::Ok, ServedKind::File, "", ""},
        {"an html file as a page", Answer("help/index.html", 200, "text/html", "<!DOCTYPE html>"),
         ServedVerdict::Ok, ServedKind::File, "", ""},
        {"a file the server lacks", Answer("2.0/app.dll", 404, "text/html", "Not Found"),
         ServedVerdict::Error, ServedKind::Missing, "answers 404 Not Found for 2.0/app.dll",
         "copy every file publish wrote"},
        {"IIS refuses .ini", Answer("options.ini", 404, "text/html", iisPage), ServedVerdict::Error,
         ServedKind::RefusedType, "no MIME type for .ini",
         "<mimeMap fileExtension=\".ini\" mimeType=\"text/plain\" />"},
        {"IIS refuses .index", Answer("package.index", 404, "text/html", iisPage),
         ServedVerdict::Error, ServedKind::RefusedType, "no MIME type for .index",
         "<mimeMap fileExtension=\".index\" mimeType=\"text/plain\" />"},
        {"IIS refuses a name without extension", Answer("2.0/LICENSE", 404, "text/html", iisPage),
         ServedVerdict::Error, ServedKind::RefusedType, "no MIME type for .",
         "<mimeMap fileExtension=\".\" mimeType=\"application/octet-stream\" />"},
        {"a page with 200 for the settings", Answer("options.ini", 200, "text/html", "\r\n<html>"),
         ServedVerdict::Error, ServedKind::HtmlPage, "options.ini with an HTML page (text/html)",
         "no page in its place"},
        {"a page typed as a file",
         Answer("2.0/app.dll", 200, "application/octet-stream", "<!doctype html>", 5000, 48),
         ServedVerdict::Error, ServedKind::HtmlPage, "with an HTML page instead of the file", ""},
        {"a page's type and another size",
         Answer("2.0/app.dll", 200, "text/html; charset=utf-8", "MZ", 5000, 48),
         ServedVerdict::Error, ServedKind::HtmlPage, "(text/html; charset=utf-8)", ""},
        {"the file with a page's type", Answer("2.0/app.dll", 200, "text/html", "MZ", 10, 10),
         ServedVerdict::Warning, ServedKind::HtmlType, "the type text/html",
         "MIME type application/octet-stream"},
        {"an older copy", Answer("2.0/app.dll", 200, "application/octet-stream", "MZ", 10, 12),
         ServedVerdict::Error, ServedKind::SizeDiffers, "with 12 bytes, the index names 10",
         "let no cache serve an older copy"},
        {"a logon asked for", Answer("options.ini", 401, "text/html", ""), ServedVerdict::Error,
         ServedKind::OtherStatus, "HTTP status 401", "no logon"},
        {"https sent to http",
         Failed("options.ini", WebFailure::RedirectToHttp, "http://updates.example.com/app/"),
         ServedVerdict::Error, ServedKind::RedirectToHttp,
         "sends the https request for options.ini to plain http (http://updates.example.com/app/)",
         "remove the redirect to http"},
        {"a certificate not trusted", Failed("options.ini", WebFailure::RefusedCertificate),
         ServedVerdict::Error, ServedKind::Certificate, "not one this PC trusts",
         "an authority the PCs trust"},
        {"no answer", Failed("options.ini", WebFailure::TimedOut), ServedVerdict::Error,
         ServedKind::NoAnswer, "timed out", "that the server runs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ServedJudgement judged = JudgeServedFile(c.answer);
        EXPECT_EQ(judged.verdict, c.verdict);
        EXPECT_EQ(judged.kind, c.kind);
        // Only a part of each message is compared, so its wording can change around it. An empty
        // part is found in every text, so a row with "" leaves that message open.
        EXPECT_NE(judged.problem.find(c.problem), std::string::npos) << judged.problem;
        EXPECT_NE(judged.fix.find(c.fix), std::string::npos) << judged.fix;
    }
}

TEST(ServedFile, MimeTypesByExtension) {
    // The extension is taken from the last component, after a slash or a backslash, and in small
    // letters: the dot in "v1.2/README" belongs to the folder. A name without a dot gives ".", the
    // key the mimeMap line for LICENSE uses above, and ".config" is all extension.
    const struct {
        const char* name;
        const char* extension;
        const char* type;
    } cases[] = {
        {"options.ini", ".ini", "text/plain"},
        {"package.SIG", ".sig", "text/plain"},
        {"package.index", ".index", "text/plain"},
        {"2.0\\data\\app.pak", ".pak", "application/octet-stream"},
        {"2.0/LICENSE", ".", "application/octet-stream"},
        {"2.0/.config", ".config", "application/octet-stream"},
        {"v1.2/README", ".", "application/octet-stream"},
    };
    // ExtensionOf and MimeTypeFor are checked on the same name, because the suggested mimeMap line
    // has to pair an extension with the type that belongs to it.
    for (const auto& c : cases) {
        EXPECT_EQ(ExtensionOf(c.name), c.extension) << c.name;
        EXPECT_EQ(MimeTypeFor(c.name), c.type) << c.name;
    }
}

} // namespace
