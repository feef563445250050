// Requests against real servers on 127.0.0.1 (tests/servers): nginx for
// files, ranges and TLS, the fault server for what goes wrong.
#include "tests/wine/TestFiles.h"
#include "tests/wine/WebServers.h"
#include "web/WebRequest.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// The folder is the server's root, so the paths in the tests count from there. The literal
// loopback address needs no name lookup.
WebAddress Address(bool secure, unsigned short port) {
    WebAddress address;
    address.secure = secure;
    address.host = "127.0.0.1";
    address.port = port;
    address.folder = "/";
    return address;
}

// Collects the pieces of a body in the order they arrive. It accepts each one, so a body that ends
// early was ended by the request or the server and not by the sink, and what came before the end
// stays in text.
class StringSink : public WebSink {
public:
    bool Write(const char* data, unsigned long size) override {
        text.append(data, size);
        return true;
    }
    std::string text;
};

// The bytes of a file of size bytes, changed by seed.
std::string Content(size_t size, char seed) {
    std::string text(size, '\0');
    // Steps of 7 run through all 26 letters before they repeat. With seed 1 the text begins "bip";
    // seed 2 moves each letter on by one, so two contents with these seeds differ at every
    // position.
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + static_cast<size_t>(seed)) % 26);
    return text;
}

class WebRequest : public ::testing::Test {
protected:
    void SetUp() override {
        servers = TheWebServers();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test talks
        // to port 0.
        ASSERT_NE(servers.nginx, 0);
        ASSERT_TRUE(session.Open().Ok());
    }
    // nginx serves it from now on as /name.
    void Serve(const std::string& name, const std::string& content) const {
        ASSERT_TRUE(WriteFileText(servers.root + name, content));
    }

    WebServers servers;
    CWebSession session;
};

TEST_F(WebRequest, ASmallFileAndWhatServersGetWrongAreToldApart) {
    Serve("small.txt", "[update]\r\nverid=7\r\n");
    // Caps are inclusive: small.txt has 19 bytes, so 19 passes and 18 fails. A length announced
    // beyond the cap fails before any byte is kept. Without an announced length the excess shows
    // just while reading, so the first 1000 of 5000 bytes are there when it fails. A dropped
    // connection likewise keeps the 5000 bytes that came.
    const struct {
        const char* what;
        bool fault; // else nginx
        const char* path;
        unsigned long long cap;
        WebFailure failure;
        unsigned long status;
        const char* contentType; // of the answer, when it came
        size_t bytesKept;
    } cases[] = {
        {"a file", false, "/small.txt", 1000, WebFailure::None, 200, "text/plain", 19},
        {"a file at its cap", false, "/small.txt", 19, WebFailure::None, 200, "text/plain", 19},
        {"announced beyond the cap", false, "/small.txt", 18, WebFailure::TooLarge, 0, "text/plain",
         0},
        {"missing at nginx", false, "/missing.ini", 1000, WebFailure::HttpStatus, 404, "text/html",
         0},
        {"404", true, "/404", 1000, WebFailure::HttpStatus, 404, "text/html", 0},
        {"an HTML page for a file", true, "/html", 1000, WebFailure::None, 200,
         "text/html; charset=utf-8", 48},
        {"sent beyond the cap, unannounced", true, "/unannounced/5000", 1000, WebFailure::TooLarge,
         0, "", 1000},
        {"unannounced, within the cap", true, "/unannounced/5000", 5000, WebFailure::None, 200, "",
         5000},
        {"dropped mid-body", true, "/drop/5000", 200000, WebFailure::Cut, 0, "", 5000},
        {"redirected within http", true, "/to-http", 1000, WebFailure::None, 200,
         "text/html; charset=utf-8", 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Nine characters, so an expected size of 0 also proves that old content is cleared when
        // the request fails.
        std::string content = "untouched";
        WebResponse response;
        const WebResult result =
            ReadWebFile(session, Address(false, c.fault ? servers.fault : servers.nginx), c.path,
                        c.cap, WebRequestOptions(), content, &response);
        EXPECT_EQ(result.failure, c.failure) << WebResultLine(result);
        // The table holds the server's status, but a successful result carries 0: a 200 is no
        // error to report.
        EXPECT_EQ(result.status, c.status == 200 ? 0 : c.status) << WebResultLine(result);
        EXPECT_EQ(content.size(), c.bytesKept);
        // The headers are handed out even when the body is refused, as in the case announced
        // beyond the cap.
        EXPECT_EQ(response.contentType, c.contentType);
        EXPECT_FALSE(WebResultLine(result).empty());
    }
}

TEST_F(WebRequest, TheHeadersThatResumesDecideOnArrive) {
    Serve("headers.bin", Content(1000, 1));
    CWebRequest request;
    // Open returns once the headers are there; the body is not read in this test.
    ASSERT_TRUE(request.Open(session, Address(false, servers.nginx), "/headers.bin", {}).Ok());
    const WebResponse& response = request.Response();
    EXPECT_EQ(response.status, 200u);
    EXPECT_TRUE(response.hasContentLength);
    EXPECT_EQ(response.contentLength, 1000u);
    EXPECT_EQ(response.contentRange, "");
    // A weak tag would begin with W/. If-Range needs a strong one, so a resume could not use it.
    EXPECT_EQ(response.etag.front(), '"');
    EXPECT_NE(response.lastModified.find("GMT"), std::string::npos) << response.lastModified;
    // Wine 8 does not give a request's URL (WINHTTP_OPTION_URL): empty there.
    const std::string url = "http://127.0.0.1:" + std::to_string(servers.nginx) + "/headers.bin";
    EXPECT_TRUE(response.finalUrl.empty() || response.finalUrl == url) << response.finalUrl;
}

// A resume asks for the rest with the validator of the bytes it kept: the
// same file gives exactly the rest (206), a changed one comes whole (200).
TEST_F(WebRequest, ARangeWithItsValidatorGivesTheRestOrTheWholeChangedFile) {
    const std::string first = Content(200000, 1);
    Serve("ranged.bin", first);
    std::string whole;
    WebResponse original;
    // The complete read supplies the two validators that the cases below send back, as a broken
    // download would have kept them.
    ASSERT_TRUE(ReadWebFile(session, Address(false, servers.nginx), "/ranged.bin", 200000, {},
                            whole, &original)
                    .Ok());
    // Compared inside the assertion, so that a failure prints the size and not 200000 characters.
    ASSERT_TRUE(whole == first) << whole.size();
    ASSERT_FALSE(original.etag.empty());

    // The changed file has to come last: it replaces the served one, and from then on the kept
    // validators no longer match.
    const struct {
        const char* what;
        bool change;          // the file changes before the resume
        bool useLastModified; // the validator kept is Last-Modified, not the ETag
        unsigned long status;
    } cases[] = {
        {"same file, ETag", false, false, 206},
        {"same file, Last-Modified", false, true, 206},
        {"changed file", true, false, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One byte more as well as other letters: nginx builds its ETag from the time and the
        // size, so the tag changes even when both writes fall into the same second.
        const std::string now = c.change ? Content(200001, 2) : first;
        if (c.change)
            Serve("ranged.bin", now);
        WebRequestOptions options;
        options.rangeStart = 150000;
        options.ifRange = c.useLastModified ? original.lastModified : original.etag;
        CWebRequest request;
        ASSERT_TRUE(
            request.Open(session, Address(false, servers.nginx), "/ranged.bin", options).Ok());
        EXPECT_EQ(request.Response().status, c.status);
        StringSink sink;
        // The cap is the size of the whole file, which leaves room for either answer: the
        // remaining 50000 bytes or all 200001.
        EXPECT_TRUE(request.ReadBody(sink, now.size()).Ok());
        if (c.status == 206) {
            ContentRange range;
            ASSERT_TRUE(ParseContentRange(request.Response().contentRange, range))
                << request.Response().contentRange;
            // Both ends of a range are inclusive: 150000 to 199999 are 50000 bytes, and the total
            // is one more than the last position.
            EXPECT_EQ(range.first, 150000u);
            EXPECT_EQ(range.last, 199999u);
            EXPECT_EQ(range.total, 200000u);
            EXPECT_TRUE(sink.text == now.substr(150000)) << sink.text.size();
            // Counted at the server: only the rest went over the wire.
            const std::vector<ServedRequest> served = ServedRequests();
            // back() needs an entry. The last one belongs to this request, as the requests of this
            // test run one after another.
            ASSERT_FALSE(served.empty());
            EXPECT_EQ(served.back().status, 206u);
            EXPECT_EQ(served.back().bodyBytes, 50000u);
        } else
            EXPECT_TRUE(sink.text == now) << sink.text.size();
    }
}

TEST_F(WebRequest, AFileThatChangesBetweenRequestsComesWholeOnResume) {
    WebResponse first;
    std::string content;
    ASSERT_TRUE(ReadWebFile(session, Address(false, servers.fault), "/changing", 100000, {},
                            content, &first)
                    .Ok());
    WebRequestOptions options;
    // The start lies inside the old content, yet the answer is 200 and begins at byte 0. Whoever
    // resumes has to look at the status before appending, or the old bytes would be joined to a
    // second beginning.
    options.rangeStart = 100;
    options.ifRange = first.etag;
    CWebRequest request;
    ASSERT_TRUE(request.Open(session, Address(false, servers.fault), "/changing", options).Ok());
    EXPECT_EQ(request.Response().status, 200u);
    EXPECT_NE(request.Response().etag, first.etag);
}

TEST_F(WebRequest, AValidatorWithALineBreakIsNeverSent) {
    WebRequestOptions options;
    options.rangeStart = 1;
    // The value becomes part of a header line, and the line break in it would begin a header of
    // its own. Failed, and not HttpStatus, shows that the request did not get as far as a server's
    // answer.
    options.ifRange = "\"x\"\r\nX-Injected: 1";
    CWebRequest request;
    EXPECT_EQ(request.Open(session, Address(false, servers.nginx), "/small.txt", options).failure,
              WebFailure::Failed);
}

// Returns within the bound. The generous limits below guard against a hang;
// they are no speed measure (bench/web_bench prints the figures).
TEST_F(WebRequest, AServerThatNeverAnswersCostsTheBound) {
    WebRequestOptions options;
    options.answerBoundMs = 1000;
    const DWORD start = GetTickCount();
    std::string content;
    const WebResult result =
        ReadWebFile(session, Address(false, servers.fault), "/hold", 1000, options, content);
    // The difference of two unsigned tick counts stays right even when the counter wraps to 0 in
    // between.
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ(result.failure, WebFailure::TimedOut) << WebResultLine(result);
    // The lower limit proves that the request did wait. It is below the bound of 1000 because
    // GetTickCount moves in coarse steps.
    EXPECT_GE(elapsed, 900u);
    EXPECT_LT(elapsed, 10000u);
}

TEST_F(WebRequest, ARefusedConnectionFailsAtOnceAsUnreachable) {
    std::string content;
    const DWORD start = GetTickCount();
    const WebResult result =
        ReadWebFile(session, Address(false, servers.closed), "/options.ini", 1000, {}, content);
    // A refusal is an answer from the system, so it must not be reported as TimedOut; systemError
    // keeps the code that tells the cause.
    EXPECT_EQ(result.failure, WebFailure::Unreachable) << WebResultLine(result);
    EXPECT_NE(result.systemError, 0u);
    EXPECT_LT(GetTickCount() - start, 2500u) << "no retries, no waiting for the bound";
}

TEST_F(WebRequest, ABodyThatStopsArrivingFailsAsStalledAndKeepsItsBytes) {
    WebRequestOptions options;
    options.stallBoundMs = 1000;
    CWebRequest request;
    // Open succeeds, as the headers and 3000 bytes do arrive; the silence begins after them, so
    // the failure belongs to ReadBody.
    ASSERT_TRUE(request.Open(session, Address(false, servers.fault), "/stall/3000", options).Ok());
    StringSink sink;
    // The cap is far above the 3000 bytes, so TooLarge cannot come before the stall.
    const WebResult result = request.ReadBody(sink, 100000);
    EXPECT_EQ(result.failure, WebFailure::Stalled) << WebResultLine(result);
    EXPECT_EQ(sink.text, std::string(3000, 's'));
    // The count agrees with what the sink holds, so it can serve as the start of a later range.
    EXPECT_EQ(request.BytesRead(), 3000u);
}

// A slow link is no stall: nginx sends 16 KiB a second, the stall bound is 2 s.
TEST_F(WebRequest, ASlowButSteadyBodyArrivesWhole) {
    // At 16384 bytes a second 40000 bytes take about 2.4 seconds, longer than the stall bound. A
    // bound on the whole body would fail here; one on each wait for more data does not.
    const std::string content = Content(40000, 3);
    Serve("slow.bin", content);
    WebRequestOptions options;
    options.stallBoundMs = 2000;
    CWebRequest request;
    ASSERT_TRUE(
        request.Open(session, Address(false, servers.nginx), "/slow/slow.bin", options).Ok());
    StringSink sink;
    const WebResult result = request.ReadBody(sink, content.size());
    EXPECT_TRUE(result.Ok()) << WebResultLine(result);
    EXPECT_TRUE(sink.text == content) << sink.text.size() << " of " << content.size() << " bytes";
}

// What the cancelling thread is handed. It points to an object of the test and owns nothing, so
// both have to live until the thread has ended.
struct CancelLater {
    const CWebCancel* cancel;
    DWORD afterMs;
};
DWORD WINAPI CancelAfter(void* argument) {
    const auto* later = static_cast<const CancelLater*>(argument);
    Sleep(later->afterMs);
    later->cancel->Cancel();
    return 0;
}

TEST_F(WebRequest, AnotherThreadCancelsAWaitForTheAnswerOrTheBody) {
    const struct {
        const char* what;
        const char* path;
        bool waitsInBody;
    } cases[] = {
        {"waiting for the answer", "/hold", false},
        {"waiting in the body", "/stall/100", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, since a cancelled object stays cancelled and would end the second
        // case before it began.
        CWebCancel cancel;
        WebRequestOptions options;
        // Both bounds lie far beyond the 300 ms of the cancelling thread, so neither TimedOut nor
        // Stalled can get in first.
        options.answerBoundMs = 60000;
        options.stallBoundMs = 60000;
        options.cancel = &cancel;
        CancelLater later{&cancel, 300};
        HANDLE thread = CreateThread(nullptr, 0, CancelAfter, &later, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        const DWORD start = GetTickCount();
        CWebRequest request;
        WebResult result = request.Open(session, Address(false, servers.fault), c.path, options);
        // Here Open has to succeed before the cancel comes; the server then sends 100 bytes and
        // falls silent, so the thread meets the wait inside ReadBody.
        if (c.waitsInBody) {
            ASSERT_TRUE(result.Ok()) << WebResultLine(result);
            StringSink sink;
            result = request.ReadBody(sink, 100000);
            EXPECT_EQ(sink.text.size(), 100u);
        }
        EXPECT_EQ(result.failure, WebFailure::Cancelled) << WebResultLine(result);
        EXPECT_LT(GetTickCount() - start, 20000u);
        // The thread uses later and cancel, which end with this round of the loop, so it has to be
        // finished before they go.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        // Stays cancelled: the next request does not start.
        EXPECT_EQ(
            request.Open(session, Address(false, servers.nginx), "/small.txt", options).failure,
            WebFailure::Cancelled);
    }
}

// The system's check: a certificate whose authority the system does not
// trust is refused, and no option of a request can say otherwise.
TEST_F(WebRequest, ACertificateTheSystemDoesNotTrustIsRefused) {
    // SetUp checks the plain port alone; without this check a missing TLS port would look like an
    // unexpected kind of failure.
    ASSERT_NE(servers.nginxTls, 0);
    Serve("small.txt", "secret");
    std::string content;
    // The handshake is slow under Wine on a loaded machine; the bound is not
    // what this test is about.
    WebRequestOptions options;
    options.answerBoundMs = 30000;
    const WebResult result =
        ReadWebFile(session, Address(true, servers.nginxTls), "/small.txt", 1000, options, content);
    EXPECT_EQ(result.failure, WebFailure::RefusedCertificate) << WebResultLine(result);
    // Not a byte of the served text may get through, as the refusal belongs to the handshake,
    // before any answer.
    EXPECT_EQ(content, "");
}

} // namespace
