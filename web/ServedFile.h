#pragma once
// Whether what a web server answered for a file of an update folder is that
// file, and if not, what the server gets wrong, in words a publisher can act
// on: a file missing, an HTML page in its place, an extension the server
// refuses to serve, a redirect to plain http, a certificate not trusted.

#include "web/WebResponse.h"
#include "web/WebResult.h"

#include <string>

// What was asked for and what came: name is the file's path below the
// update folder ("/" or "\" between the steps); start is the first bytes of
// the body (of an error page too); expectedSize is the size the index names,
// or -1 when none is known.
struct ServedAnswer {
    std::string name;
    WebResult result; // how the request went, before its body
    WebResponse response;
    std::string start;
    long long expectedSize = -1;
};

enum class ServedVerdict { Ok, Warning, Error };

// What the answer was, for callers that treat one of them otherwise (a
// package without a signature answers 404 for it, say).
enum class ServedKind {
    File,           // the file, as far as can be told
    Missing,        // 404 or 410
    RefusedType,    // an extension the server has no MIME type for (IIS: 404.3)
    OtherStatus,    // any other status but 200
    HtmlPage,       // a page in the file's place
    SizeDiffers,    // another length than the index names
    HtmlType,       // the file, but given the type of a page
    RedirectToHttp, // an https request sent to plain http
    Certificate,    // a certificate the system does not trust
    NoAnswer,       // unreachable, timed out, or another failure of the request
};

struct ServedJudgement {
    ServedVerdict verdict = ServedVerdict::Ok;
    ServedKind kind = ServedKind::File;
    std::string problem; // empty when the answer is the file
    std::string fix;     // what to change on the server
};

ServedJudgement JudgeServedFile(const ServedAnswer& answer);

// The MIME type to give name's extension where a server needs one (IIS
// refuses what it has none for): text/plain for the settings, signature and
// index, application/octet-stream for anything else.
std::string MimeTypeFor(const std::string& name);
// name's extension with its dot in lower case, "." for a name without one.
std::string ExtensionOf(const std::string& name);
