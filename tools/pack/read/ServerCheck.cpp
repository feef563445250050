/*
 * Plays a launcher's reading of an update folder over the web and turns each answer into a
 * finding. CheckServer parses the address, opens one session and asks for the settings, the
 * signature, the index and then the package's files, in that order. Each request goes through Ask,
 * whose answer JudgeServedFile weighs and Finding turns into a level and a text. An unusable
 * address, a session that won't open or a failed settings file ends the check early with what was
 * found so far. The package's own contents come from the look the caller passes in, not from the
 * answers gathered here.
 */
#include "tools/pack/read/ServerCheck.h"

#include "settings/SettingsFile.h"
#include "system/PathStrings.h"
#include "update/package/PackageManifest.h"
#include "web/PackageWebPath.h"
#include "web/ServedFile.h"
#include "web/WebRequest.h"
#include "web/WebSession.h"

#include <string>

namespace {

// The first bytes of a body: enough to tell a page from a file.
constexpr unsigned long kStartBytes = 512;
// Files of the package named one by one before the rest are counted.
constexpr int kNamedProblems = 10;

// Appends straight into the caller's string, which must outlive the sink; in Ask that is the start
// field of the answer being built.
class StartSink : public WebSink {
public:
    explicit StartSink(std::string& start) : m_start(start) {}
    bool Write(const char* data, unsigned long size) override {
        // The string never grows past kStartBytes, so this subtraction can't wrap. With 500 bytes
        // held and 100 arriving, room is 12: 12 are appended and Write returns false, as no more
        // is wanted.
        const size_t room = kStartBytes - m_start.size();
        m_start.append(data, size < room ? size : room);
        return m_start.size() < kStartBytes;
    }

private:
    std::string& m_start;
};

// One request as a launcher makes it; the body is read only as far as its start.
ServedAnswer Ask(const CWebSession& session, const WebAddress& address, const std::string& name,
                 const std::string& path, unsigned long boundMs, long long expectedSize) {
    ServedAnswer answer;
    answer.name = name;
    answer.expectedSize = expectedSize;
    WebRequestOptions options;
    options.answerBoundMs = boundMs;
    CWebRequest request;
    answer.result = request.Open(session, address, path, options);
    answer.response = request.Response();
    // A request that failed to open has no body to read, so start stays empty and the failure from
    // Open is what gets judged.
    if (!answer.result.Ok())
        return answer;
    StartSink sink(answer.start);
    // The limit is the length the server states, or 64 MiB when it states none; the sink normally
    // ends the reading long before either.
    request.ReadBody(sink, answer.response.hasContentLength ? answer.response.contentLength
                                                            : 64ULL * 1024 * 1024);
    // Open can succeed on an error page, so any status but 200 is made a failure here. This comes
    // after the reading, so the start of such a page is still there for the judgement.
    if (answer.response.status != 200) {
        answer.result.failure = WebFailure::HttpStatus;
        answer.result.status = answer.response.status;
    }
    return answer;
}

ServerFinding Finding(const ServedJudgement& judged) {
    ServerFinding finding;
    finding.level = judged.verdict == ServedVerdict::Error     ? ServerFinding::Level::Error
                    : judged.verdict == ServedVerdict::Warning ? ServerFinding::Level::Warning
                                                               : ServerFinding::Level::Ok;
    finding.detail = (judged.problem + ": " + judged.fix).c_str();
    return finding;
}

ServerFinding Ok(const CString& detail) {
    return {ServerFinding::Level::Ok, detail};
}

CString Number(unsigned long long value) {
    return std::to_string(value).c_str();
}

} // namespace

std::vector<ServerFinding> CheckServer(const CString& address, const PackageAtInstall& look) {
    std::vector<ServerFinding> findings;
    WebAddress parsed;
    std::string reason;
    if (!ParseWebAddress(address, parsed, reason)) {
        findings.push_back(
            {ServerFinding::Level::Error, address + " is no usable address: " + reason.c_str()});
        return findings;
    }
    CWebSession session;
    const WebResult opened = session.Open();
    if (!opened.Ok()) {
        findings.push_back({ServerFinding::Level::Error, WebResultLine(opened).c_str()});
        return findings;
    }
    // Seconds to milliseconds: a setting of 30 gives each request a bound of 30000.
    const unsigned long boundMs = look.installed.webTimeoutSeconds * 1000;
    // For the files with fixed names, which are asked for with -1 because no size is expected;
    // package files call Ask directly with their indexed size.
    const auto ask = [&](const char* name, long long expectedSize) {
        std::string path;
        JoinWebPath(parsed, name, path, reason);
        return Ask(session, parsed, name, path, boundMs, expectedSize);
    };

    const ServedAnswer settings = ask(kSettingsFileName, -1);
    const ServedJudgement settingsJudged = JudgeServedFile(settings);
    // A warning is reported and the check goes on, but then neither the package id test nor the
    // "answers" line below is reached.
    if (settingsJudged.verdict != ServedVerdict::Ok) {
        findings.push_back(Finding(settingsJudged));
        if (settingsJudged.verdict == ServedVerdict::Error)
            return findings; // a server that gets the first file wrong gets no further
    } else if (!look.package.settings.found || look.package.settings.versionId == kNoValue) {
        findings.push_back({ServerFinding::Level::Error,
                            CString(kSettingsFileName) +
                                " answers, but names no package id (verid): publish into the "
                                "folder the server serves, or copy its options.ini there"});
        return findings;
    } else {
        findings.push_back(Ok(CString(kSettingsFileName) + " answers: package " +
                              look.package.settings.versionId));
    }

    // The signature: a package without one answers 404, which is no fault,
    // unless the server refuses the extension.
    const ServedAnswer signature = ask(kSignatureFileName, -1);
    const ServedJudgement signatureJudged = JudgeServedFile(signature);
    // Tested before the verdict, so a missing signature gets its own wording. Over https with no
    // publickey it is level Ok; a publickey or plain http makes it an Error, and the publickey
    // reason is the one told when both hold.
    if (signatureJudged.kind == ServedKind::Missing) {
        // Plain http carries only signed packages.
        const bool refused = look.installed.hasPublicKey || !parsed.secure;
        findings.push_back(
            {refused ? ServerFinding::Level::Error : ServerFinding::Level::Ok,
             CString(kSignatureFileName) + " answers 404: the package is not signed" +
                 (look.installed.hasPublicKey
                      ? "; this install's publickey refuses it: publish with --key"
                  : !parsed.secure
                      ? "; over plain http every launcher refuses it: use https, or publish "
                        "with --key"
                      : "")});
    } else if (signatureJudged.verdict != ServedVerdict::Ok)
        findings.push_back(Finding(signatureJudged));
    else
        findings.push_back(Ok(CString(kSignatureFileName) + " answers"));

    const ServedAnswer index = ask(kIndexFileName, -1);
    const ServedJudgement indexJudged = JudgeServedFile(index);
    if (indexJudged.verdict != ServedVerdict::Ok)
        findings.push_back(Finding(indexJudged));
    else
        findings.push_back(Ok(CString(kIndexFileName) + " answers"));

    // Every file the walk downloads to a PC that holds none of them.
    if (!look.web || !look.web->problem.IsEmpty()) {
        // Without a web read there is nothing to compare the files with, so the findings end here;
        // a listing that failed to read is reported first.
        if (look.web)
            findings.push_back({ServerFinding::Level::Error,
                                "the package's listing cannot be read: " + look.web->problem});
        return findings;
    }
    const CopyVerifier& indexed = look.web->web->IndexedFiles();
    // Planned against a folder of its own, not the real install, so that files the install already
    // holds also come out as FileNew and are asked for.
    const PackagePlan everything =
        PlanPackage(look.package, look.web->folder.Path() + "new install\\", &indexed);
    int files = 0;
    int problems = 0;
    unsigned long long bytes = 0;
    for (const CopyEvent& event : everything.report.Events()) {
        if (event.step != CopyStep::FileNew)
            continue;
        FileContent expected;
        CString relative;
        std::string path;
        if (!indexed.Expected(event.source, expected) ||
            !RelativePath(event.source, look.package.updatePath, relative) ||
            !PackageWebPath(parsed, relative, path, reason))
            continue;
        // Counted before the answer is judged, so both totals include files that turn out to have
        // problems; they are shown only when there are none.
        ++files;
        bytes += expected.size;
        // The name for the findings uses forward slashes, so data\a.bin reads data/a.bin; the
        // request path was already built from relative.
        std::string name = relative.GetString();
        for (char& c : name)
            if (c == '\\')
                c = '/';
        const ServedJudgement judged = JudgeServedFile(
            Ask(session, parsed, name, path, boundMs, static_cast<long long>(expected.size)));
        if (judged.verdict == ServedVerdict::Ok)
            continue;
        // Warnings count as problems too. With 13 of them, the first ten are named and the line
        // after the loop says 3 more.
        if (++problems <= kNamedProblems)
            findings.push_back(Finding(judged));
    }
    if (problems > kNamedProblems)
        findings.push_back({ServerFinding::Level::Error,
                            Number(static_cast<unsigned long long>(problems - kNamedProblems)) +
                                " more files of the package are not served as indexed"});
    if (problems == 0)
        findings.push_back(Ok(Number(static_cast<unsigned long long>(files)) +
                              " files answer as the index names them: a new PC downloads " +
                              Number(bytes) + " bytes"));
    return findings;
}
