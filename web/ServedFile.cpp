/*
 * Turns a server's answer for one file into a verdict, a kind, a problem text and a remedy.
 * JudgeServedFile runs its checks in a fixed order and returns at the first that applies: request
 * failures, then status, then body and length, then content type. The order decides which remedy
 * is given, so a new check must be placed with care. The code keeps no state and sends no
 * requests.
 */
#include "web/ServedFile.h"

namespace {

// Changes only A to Z, so the result does not depend on the locale and UTF-8 bytes pass unaltered.
std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string LastStep(const std::string& name) {
    const std::string::size_type slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool IsHtmlName(const std::string& name) {
    const std::string extension = ExtensionOf(name);
    return extension == ".html" || extension == ".htm";
}

// A body that opens as a page does, past blanks and a byte-order mark.
bool StartsAsHtml(const std::string& start) {
    std::string::size_type at = 0;
    if (start.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;
    while (at < start.size() &&
           (start[at] == ' ' || start[at] == '\t' || start[at] == '\r' || start[at] == '\n'))
        ++at;
    // Sixteen characters are enough for the longer mark, the nine of "<!doctype"; a shorter rest
    // just compares unequal.
    const std::string rest = Lower(start.substr(at, 16));
    return rest.compare(0, 9, "<!doctype") == 0 || rest.compare(0, 5, "<html") == 0;
}

bool IsHtmlType(const std::string& contentType) {
    // Compares the beginning only, so "text/html; charset=utf-8" counts as well.
    return Lower(contentType).compare(0, 9, "text/html") == 0;
}

// IIS's page for an extension it has no MIME type for (404.3).
bool IsRefusedExtension(const ServedAnswer& answer) {
    if (answer.response.status == 406 || answer.response.status == 415)
        return true;
    // The status carries just 404, so IIS's substatus has to be found in the text of the error
    // page.
    const std::string body = Lower(answer.start);
    return answer.response.status == 404 &&
           (body.find("404.3") != std::string::npos || body.find("mime map") != std::string::npos);
}

std::string MimeMap(const std::string& name) {
    return "<mimeMap fileExtension=\"" + ExtensionOf(name) + "\" mimeType=\"" + MimeTypeFor(name) +
           "\" />";
}

ServedJudgement Judged(ServedVerdict verdict, ServedKind kind, std::string problem,
                       std::string fix) {
    return {verdict, kind, std::move(problem), std::move(fix)};
}

} // namespace

std::string ExtensionOf(const std::string& name) {
    const std::string last = LastStep(name);
    const std::string::size_type dot = last.find_last_of('.');
    // Searched in the last step only: "v1.2/readme" gives ".", not ".2/readme", and
    // "Data\Setup.INI" gives ".ini".
    return dot == std::string::npos ? std::string(".") : Lower(last.substr(dot));
}

std::string MimeTypeFor(const std::string& name) {
    const std::string extension = ExtensionOf(name);
    if (extension == ".ini" || extension == ".sig" || extension == ".index")
        return "text/plain";
    return "application/octet-stream";
}

ServedJudgement JudgeServedFile(const ServedAnswer& answer) {
    const std::string& name = answer.name;
    const WebResult& result = answer.result;
    const WebResponse& response = answer.response;
    switch (result.failure) {
    case WebFailure::None:
    case WebFailure::HttpStatus:
        // A bad status goes on to the checks below, because the status and the page sent with it
        // tell more than the failure does.
        break;
    case WebFailure::RedirectToHttp:
        return Judged(ServedVerdict::Error, ServedKind::RedirectToHttp,
                      "the server sends the https request for " + name + " to plain http (" +
                          (response.location.empty() ? response.finalUrl : response.location) +
                          "), which launchers refuse",
                      "serve the update folder over https and remove the redirect to http");
    case WebFailure::RefusedCertificate:
        return Judged(ServedVerdict::Error, ServedKind::Certificate,
                      "the server's certificate is not one this PC trusts (" + result.detail +
                          "), so launchers refuse the server",
                      "give the server a certificate for the address's host name from an "
                      "authority the PCs trust, with its intermediate certificates");
    default:
        return Judged(ServedVerdict::Error, ServedKind::NoAnswer, WebResultLine(result),
                      "check that the server runs and that this PC reaches it (proxy, firewall)");
    }
    const unsigned long status = response.status;
    // Comes before the plain 404 check, which would otherwise take IIS's 404.3 for a file not
    // copied.
    if (IsRefusedExtension(answer))
        return Judged(ServedVerdict::Error, ServedKind::RefusedType,
                      "the server refuses to serve " + name + ": it has no MIME type for " +
                          ExtensionOf(name) + " (HTTP status " + std::to_string(status) + ")",
                      "give " + ExtensionOf(name) + " the MIME type " + MimeTypeFor(name) +
                          " (IIS, web.config: " + MimeMap(name) + ")");
    if (status == 404 || status == 410)
        return Judged(ServedVerdict::Error, ServedKind::Missing,
                      "the server answers " + std::to_string(status) + " Not Found for " + name,
                      "copy every file publish wrote to the server, folders as they are; IIS "
                      "also answers 404 for an extension it has no MIME type for (" +
                          MimeMap(name) + ")");
    if (status != 200)
        return Judged(ServedVerdict::Error, ServedKind::OtherStatus,
                      "the server answers HTTP status " + std::to_string(status) + " for " + name,
                      status == 401 || status == 403
                          ? "let the server read and serve the file to anyone (no logon)"
                          : "serve the file as it is, with status 200");
    // False when either size is unknown: an expectedSize of -1 or no Content-Length. The sign is
    // tested before the cast, which would turn -1 into a huge number.
    const bool sizeDiffers =
        answer.expectedSize >= 0 && response.hasContentLength &&
        response.contentLength != static_cast<unsigned long long>(answer.expectedSize);
    const bool htmlBody = StartsAsHtml(answer.start);
    const bool htmlType = IsHtmlType(response.contentType);
    // A body that opens like a page is enough by itself; the type alone is not, since servers can
    // mislabel good files. So text/html with 500 bytes for an expected 1000 is a page in the
    // file's place, while text/html with the right length and another opening only earns the
    // warning further down.
    if (!IsHtmlName(name) && (htmlBody || (htmlType && sizeDiffers)))
        return Judged(ServedVerdict::Error, ServedKind::HtmlPage,
                      "the server answers " + name + " with an HTML page" +
                          (htmlType ? " (" + response.contentType + ")" : std::string()) +
                          " instead of the file",
                      "serve the file as it is: no page in its place for paths it does not "
                      "find (a fallback to index.html, a login page)");
    // Tested after the page check, so a login page of another length is not reported as a stale
    // copy.
    if (sizeDiffers)
        return Judged(ServedVerdict::Error, ServedKind::SizeDiffers,
                      "the server answers " + name + " with " +
                          std::to_string(response.contentLength) + " bytes, the index names " +
                          std::to_string(answer.expectedSize),
                      "copy the published files again, and let no cache serve an older copy");
    // Reached with a length that matches or is unknown and a body that does not open like a page.
    if (!IsHtmlName(name) && htmlType)
        return Judged(ServedVerdict::Warning, ServedKind::HtmlType,
                      "the server gives " + name + " the type " + response.contentType,
                      "give " + ExtensionOf(name) + " the MIME type " + MimeTypeFor(name) +
                          ", or proxies and scanners may change the file");
    return Judged(ServedVerdict::Ok, ServedKind::File, std::string(), std::string());
}
