/*
 * Reads a package from a web server and presents it to the copy code as a listing, a verifier and
 * a feed of file contents. ReadSettings must succeed first: it opens the session that later
 * requests share. Then either ReadIndex or UseSignedManifest ends in Listing, which checks the
 * names and builds the three helpers; IndexedFiles and Downloads must not be called before that.
 * The helpers keep references to members of the CWebPackage, and package.listing points to an
 * object it owns, so it has to outlive their use.
 */
#include "update/web/WebPackage.h"

#include "settings/SettingsFile.h"
#include "system/PathStrings.h"
#include "system/RemovePath.h"
#include "system/TextFile.h"
#include "update/copy/CopyRules.h"
#include "update/package/SignedPackage.h"
#include "update/web/PartialDownload.h"
#include "update/web/WebFolder.h"
#include "web/PackageWebPath.h"
#include "web/WebRequest.h"

#include <windows.h>

#include <string>

namespace {

// A name an index may give a file or folder: below the update folder, one
// way only, every step a name.
bool UsableName(const CString& name) {
    // For example, "data\a.txt" passes, while "\a.txt", "c:a.txt" and "data\" are turned down. The
    // colon test also shuts out alternate data streams such as "a.txt:b".
    if (name.IsEmpty() || name[0] == '\\' || name.Find(":") >= 0 || HasRelativeStep(name) ||
        name.Find("\\\\") >= 0 || EndsInBackslash(name))
        return false;
    // The cast matters where char is signed: bytes from 0x80 up, as in accented names, would
    // otherwise count as below 0x20.
    for (int i = 0; i < name.GetLength(); ++i)
        if (static_cast<unsigned char>(name[i]) < 0x20)
            return false;
    return true;
}

CString Line(const WebResult& result) {
    return WebResultLine(result).c_str();
}

bool IsMissing(const WebResult& result) {
    return result.failure == WebFailure::HttpStatus &&
           (result.status == 404 || result.status == 410);
}

// The files of the package by its index (or signed manifest).
class Indexed : public CopyVerifier {
public:
    // Keeps references, not copies: both must live and stay in place as long as this object.
    Indexed(const CString& root, const PackageManifest& manifest)
        : m_root(root), m_manifest(manifest) {}
    bool Expected(const CString& source, FileContent& content) const override {
        CString relative;
        if (!RelativePath(source, m_root, relative))
            return false;
        const ManifestFile* file = m_manifest.Find(relative);
        if (file == nullptr)
            return false;
        content.size = file->size;
        content.sha256 = file->sha256;
        return true;
    }
    // The listing holds only the index's folders.
    bool NeedsFolder(const CString&) const override { return true; }
    CopyFailure Mismatch() const override { return CopyFailure::NotAsIndexed; }

private:
    const CString& m_root;
    const PackageManifest& m_manifest;
};

// Passes what a request delivers on to the checked copy, keeping it as it
// passes.
class ToContent : public WebSink {
public:
    ToContent(ContentSink& sink, CPartialDownload& kept) : m_sink(sink), m_kept(kept) {}
    bool Write(const char* data, unsigned long size) override {
        // Handed to the kept download first, so that happens even when the sink then refuses the
        // bytes.
        m_kept.Append(data, size);
        return m_sink.Write(data, size);
    }

private:
    ContentSink& m_sink;
    CPartialDownload& m_kept;
};

class Downloader : public ContentFeed {
public:
    Downloader(const CWebSession& session, const WebAddress& address, const CString& root,
               const CString& webFolder, unsigned long answerBoundMs, unsigned long stallBoundMs)
        : m_session(session), m_address(address), m_root(root), m_webFolder(webFolder),
          m_answerBoundMs(answerBoundMs), m_stallBoundMs(stallBoundMs) {}

    // Never asks for more than the indexed size: a larger file fails as too
    // large, before or as it arrives. Bytes kept from a download cut off
    // are asked for no more: the rest is, when the server still serves the
    // same file.
    FeedResult Feed(const CString& source, const FileContent& expected,
                    ContentSink& sink) override {
        FeedResult fed;
        // Set beforehand so that every early return reports a failed download; only a completed
        // body changes it to None.
        fed.failure = CopyFailure::Download;
        CString relative;
        std::string path;
        std::string reason;
        if (!RelativePath(source, m_root, relative) ||
            !PackageWebPath(m_address, relative, path, reason)) {
            fed.detail = ("bad address: " + reason).c_str();
            return fed;
        }
        CPartialDownload kept(m_webFolder, expected);
        WebRequestOptions options;
        options.answerBoundMs = m_answerBoundMs;
        options.stallBoundMs = m_stallBoundMs;
        // With 400 of 1000 bytes kept, the request asks from byte 400; with none kept it starts at
        // 0.
        options.rangeStart = kept.Kept();
        options.ifRange = kept.Validator();
        CWebRequest request;
        WebResult result = request.Open(m_session, m_address, path, options);
        // What the body may still bring: the whole size on a fresh start, less the kept bytes once
        // those are reused.
        unsigned long long left = expected.size;
        if (result.Ok()) {
            const WebResponse& response = request.Response();
            // With nothing kept there is no resumption to judge, and only a 200 will do.
            const ResumeAnswer answer =
                kept.Kept() == 0
                    ? (response.status == 200 ? ResumeAnswer::Restart : ResumeAnswer::Other)
                    : JudgeResumeAnswer(response, kept.Kept(), expected.size);
            switch (answer) {
            case ResumeAnswer::Continue:
                // The sink must get the kept bytes before the new ones, since the copy is one
                // stream from byte 0. With 400 kept out of 1000, left then falls to 600.
                if (!kept.FeedKept(sink)) {
                    fed.detail = "the bytes kept of an earlier download could not be read";
                    return fed;
                }
                left -= kept.Kept();
                break;
            case ResumeAnswer::Restart:
                kept.Restart(response);
                break;
            case ResumeAnswer::Refused:
                // Turning the result into a failure skips ReadBody below, so a body of the wrong
                // range never reaches the sink.
                result.failure = WebFailure::Failed;
                result.detail = FormatWebAddress(m_address, path) +
                                " answered the rest from byte " + std::to_string(kept.Kept()) +
                                " with \"" + response.contentRange + "\"";
                // Dropped so that the next attempt does not ask for the same rest again.
                kept.Drop();
                break;
            case ResumeAnswer::Other:
                // Asked for beyond its end: what is kept is not of this file.
                if (response.status == 416)
                    kept.Drop();
                result.failure = WebFailure::HttpStatus;
                result.status = response.status;
                result.detail = FormatWebAddress(m_address, path);
                break;
            }
        }
        if (result.Ok()) {
            ToContent into(sink, kept);
            result = request.ReadBody(into, left);
        }
        if (result.Ok()) {
            // The body is complete and accepted, so there is nothing left to resume.
            kept.Drop();
            fed.failure = CopyFailure::None;
            return fed;
        }
        fed.detail = Line(result);
        // A server gone silent would keep every later download waiting as
        // long: the run ends, to be taken up at the next start.
        fed.endsRun = result.failure == WebFailure::Stalled;
        return fed;
    }

private:
    const CWebSession& m_session;
    const WebAddress& m_address;
    const CString& m_root;
    CString m_webFolder;
    unsigned long m_answerBoundMs;
    unsigned long m_stallBoundMs;
};

} // namespace

// Does no network work and reports no failure itself: an address that does not parse is
// remembered, and ReadSettings returns the reason.
CWebPackage::CWebPackage(const CString& launcherFolder, const CString& address,
                         unsigned long answerBoundMs, unsigned long stallBoundMs)
    : m_launcherFolder(launcherFolder), m_text(address), m_answerBoundMs(answerBoundMs),
      m_stallBoundMs(stallBoundMs) {
    std::string reason;
    m_addressUsable = ParseWebAddress(address, m_address, reason);
    m_addressProblem = reason.c_str();
    // Named by this process's id: launchers of two users starting at once
    // never read each other's copy.
    m_root = WebFolderOf(launcherFolder) + "p" +
             CString(std::to_string(GetCurrentProcessId()).c_str()) + "\\";
}

WebResult CWebPackage::ReadPackageFile(const char* name, unsigned long long limit,
                                       std::string& content) {
    std::string path;
    std::string reason;
    JoinWebPath(m_address, name, path, reason);
    WebRequestOptions options;
    options.answerBoundMs = m_answerBoundMs;
    return ReadWebFile(m_session, m_address, path, limit, options, content);
}

// Fetches the settings text, writes it to this process's folder and lets ReadPackage parse it
// there as if it were a package on disk. That folder is removed whether or not the write succeeds,
// and package is assigned only after the file was written.
bool CWebPackage::ReadSettings(Package& package, CString& why) {
    if (!m_addressUsable) {
        why = m_text + " is no usable address: " + m_addressProblem;
        return false;
    }
    const WebResult opened = m_session.Open();
    if (!opened.Ok()) {
        why = Line(opened);
        return false;
    }
    std::string content;
    const WebResult result = ReadPackageFile(kSettingsFileName, kWebSettingsLimit, content);
    if (!result.Ok()) {
        why = Line(result);
        return false;
    }
    m_settingsText = content;
    // Read there by the one settings reader, so the same keys mean the same;
    // the copy goes once it is read.
    const CString folder = WebFolderOf(m_launcherFolder);
    const CString file = m_root + kSettingsFileName;
    // Process ids are reused, so a folder left by an earlier run may bear this name.
    RemovePath(WithoutTrailingBackslash(m_root));
    // The outer folder comes first, because CreateDirectoryA makes only the last step of a path.
    if (!MakeOwnFolder(folder, true) || !MakeOwnFolder(m_root, false) ||
        !WriteNewFile(file, CString(content.c_str()))) {
        why = "the package's settings could not be kept in " + m_root + " (error " +
              CString(std::to_string(GetLastError()).c_str()) + ")";
        RemovePath(WithoutTrailingBackslash(m_root));
        return false;
    }
    package = ReadPackage(m_root);
    package.remote = true;
    RemovePath(WithoutTrailingBackslash(m_root));
    // Succeeds only on an empty folder, so kept downloads and the copies of other launchers stay.
    RemoveDirectoryA(WithoutTrailingBackslash(folder));
    return true;
}

// missing is set from the status alone, so a caller can tell a package without a signature from a
// server in trouble; the content is not judged here.
bool CWebPackage::ReadSignature(Package& package, CString& why, bool& missing) {
    missing = false;
    std::string content;
    const WebResult result = ReadPackageFile(
        kSignatureFileName, static_cast<unsigned long long>(kPackageSignatureLimit), content);
    if (!result.Ok()) {
        missing = IsMissing(result);
        why = Line(result);
        return false;
    }
    package.signatureRead = true;
    package.signatureFile = content.c_str();
    return true;
}

bool CWebPackage::ReadIndex(Package& package, CString& why, bool& refused) {
    refused = false;
    std::string content;
    const WebResult result = ReadPackageFile(kIndexFileName, kWebIndexLimit, content);
    if (!result.Ok()) {
        refused = IsMissing(result);
        why = refused ? "the package has no index " + CString(kIndexFileName) +
                            " on the web server (loader-pack publish writes one)"
                      : Line(result);
        return false;
    }
    // From here on the server has answered, so a failure lies in the index itself. The flag stays
    // set on success too and means something only beside a false return.
    refused = true;
    PackageManifest manifest;
    // The parser is given a C string, which ends at the first zero byte; differing lengths reveal
    // one inside the content, as 10 bytes received against 4 before the zero.
    if (content.size() != std::string(content.c_str()).size() ||
        !ParseIndexFile(content.c_str(), manifest)) {
        why = "the package's index " + CString(kIndexFileName) + " is damaged";
        return false;
    }
    // An index caught between a publish's writes is another package's.
    if (!(manifest.versionId == package.settings.versionId) ||
        !(manifest.files == package.settings.files) || !(manifest.dirs == package.settings.dirs)) {
        why = "the package's index " + CString(kIndexFileName) +
              " does not name the id and lists its options.ini names";
        return false;
    }
    return Listing(package, manifest, why);
}

bool CWebPackage::UseSignedManifest(Package& package, const PackageManifest& manifest,
                                    CString& why) {
    PackageManifest files = manifest;
    files.folders.clear(); // only folders that signed files go into are made
    return Listing(package, files, why);
}

// Replaces the state of an earlier call. package.listing is set last, so a refused name leaves it
// as it was.
bool CWebPackage::Listing(Package& package, const PackageManifest& manifest, CString& why) {
    // Copied into the member because Indexed keeps a reference, and the caller's manifest may be a
    // local.
    m_manifest = manifest;
    m_listing.reset(new IndexListing(m_root));
    for (const auto& entry : m_manifest.entries) {
        if (!UsableName(entry.second.name)) {
            why = "the package's index names \"" + entry.second.name +
                  "\", which no file of it can be";
            return false;
        }
        m_listing->AddFile(entry.second.name);
    }
    for (const CString& folder : m_manifest.folders) {
        if (!UsableName(folder)) {
            why = "the package's index names \"" + folder + "\", which no folder of it can be";
            return false;
        }
        m_listing->AddFolder(folder);
    }
    m_indexed.reset(new Indexed(m_root, m_manifest));
    m_downloads.reset(new Downloader(m_session, m_address, m_root, WebFolderOf(m_launcherFolder),
                                     m_answerBoundMs, m_stallBoundMs));
    package.listing = m_listing.get();
    return true;
}
