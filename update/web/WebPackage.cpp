#include "update/web/WebPackage.h"

#include "settings/SettingsFile.h"
#include "system/PathStrings.h"
#include "system/RemovePath.h"
#include "system/TextFile.h"
#include "update/copy/CopyRules.h"
#include "update/package/SignedPackage.h"
#include "web/PackageWebPath.h"
#include "web/WebRequest.h"

#include <windows.h>

#include <string>

namespace {

constexpr const char kWebFolderName[] = "~ldr.web\\";

// A folder of this launcher's making: a link or a file by its name goes.
bool MakeOwnFolder(const CString& folder, bool hidden) {
    const CString bare = WithoutTrailingBackslash(folder);
    DWORD attributes = GetFileAttributesA(bare);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)))
        RemovePath(bare);
    if (!CreateDirectoryA(bare, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    if (hidden)
        SetFileAttributesA(bare, FILE_ATTRIBUTE_HIDDEN);
    attributes = GetFileAttributesA(bare);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A name an index may give a file or folder: below the update folder, one
// way only, every step a name.
bool UsableName(const CString& name) {
    if (name.IsEmpty() || name[0] == '\\' || name.Find(":") >= 0 || HasRelativeStep(name) ||
        name.Find("\\\\") >= 0 || EndsInBackslash(name))
        return false;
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

// Passes what a request delivers on to the checked copy.
class ToContent : public WebSink {
public:
    explicit ToContent(ContentSink& sink) : m_sink(sink) {}
    bool Write(const char* data, unsigned long size) override { return m_sink.Write(data, size); }

private:
    ContentSink& m_sink;
};

class Downloader : public ContentFeed {
public:
    Downloader(const CWebSession& session, const WebAddress& address, const CString& root,
               unsigned long answerBoundMs)
        : m_session(session), m_address(address), m_root(root), m_answerBoundMs(answerBoundMs) {}

    // Never asks for more than the indexed size: a larger file fails as too
    // large, before or as it arrives.
    FeedResult Feed(const CString& source, const FileContent& expected,
                    ContentSink& sink) override {
        FeedResult fed;
        fed.failure = CopyFailure::Download;
        CString relative;
        std::string path;
        std::string reason;
        if (!RelativePath(source, m_root, relative) ||
            !PackageWebPath(m_address, relative, path, reason)) {
            fed.detail = ("bad address: " + reason).c_str();
            return fed;
        }
        WebRequestOptions options;
        options.answerBoundMs = m_answerBoundMs;
        CWebRequest request;
        WebResult result = request.Open(m_session, m_address, path, options);
        if (result.Ok() && request.Response().status != 200) {
            result.failure = WebFailure::HttpStatus;
            result.status = request.Response().status;
            result.detail = FormatWebAddress(m_address, path);
        }
        if (result.Ok()) {
            ToContent into(sink);
            result = request.ReadBody(into, expected.size);
        }
        if (result.Ok())
            fed.failure = CopyFailure::None;
        else
            fed.detail = Line(result);
        return fed;
    }

private:
    const CWebSession& m_session;
    const WebAddress& m_address;
    const CString& m_root;
    unsigned long m_answerBoundMs;
};

} // namespace

CString WebFolderOf(const CString& launcherFolder) {
    return AddTrailingBackslash(launcherFolder) + kWebFolderName;
}

CWebPackage::CWebPackage(const CString& launcherFolder, const CString& address,
                         unsigned long answerBoundMs)
    : m_launcherFolder(launcherFolder), m_text(address), m_answerBoundMs(answerBoundMs) {
    std::string reason;
    m_addressUsable = ParseWebAddress(address, m_address, reason);
    m_addressProblem = reason.c_str();
    // Named by this process's id: launchers of two users starting at once
    // never read each other's copy.
    m_root = WebFolderOf(launcherFolder) + "p" +
             CString(std::to_string(GetCurrentProcessId()).c_str()) + "\\";
}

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
    std::string path;
    std::string reason;
    JoinWebPath(m_address, kSettingsFileName, path, reason);
    WebRequestOptions options;
    options.answerBoundMs = m_answerBoundMs;
    std::string content;
    const WebResult result =
        ReadWebFile(m_session, m_address, path, kWebSettingsLimit, options, content);
    if (!result.Ok()) {
        why = Line(result);
        return false;
    }
    m_settingsText = content;
    // Read there by the one settings reader, so the same keys mean the same;
    // the copy goes once it is read.
    const CString folder = WebFolderOf(m_launcherFolder);
    const CString file = m_root + kSettingsFileName;
    RemovePath(WithoutTrailingBackslash(m_root));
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
    RemoveDirectoryA(WithoutTrailingBackslash(folder));
    return true;
}

bool CWebPackage::ReadSignature(Package& package, CString& why, bool& missing) {
    missing = false;
    std::string path;
    std::string reason;
    JoinWebPath(m_address, kSignatureFileName, path, reason);
    WebRequestOptions options;
    options.answerBoundMs = m_answerBoundMs;
    std::string content;
    const WebResult result =
        ReadWebFile(m_session, m_address, path,
                    static_cast<unsigned long long>(kPackageSignatureLimit), options, content);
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
    std::string path;
    std::string reason;
    JoinWebPath(m_address, kIndexFileName, path, reason);
    WebRequestOptions options;
    options.answerBoundMs = m_answerBoundMs;
    std::string content;
    const WebResult result =
        ReadWebFile(m_session, m_address, path, kWebIndexLimit, options, content);
    if (!result.Ok()) {
        refused = IsMissing(result);
        why = refused ? "the package has no index " + CString(kIndexFileName) +
                            " on the web server (loader-pack publish writes one)"
                      : Line(result);
        return false;
    }
    refused = true;
    PackageManifest manifest;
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

bool CWebPackage::Listing(Package& package, const PackageManifest& manifest, CString& why) {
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
    m_downloads.reset(new Downloader(m_session, m_address, m_root, m_answerBoundMs));
    package.listing = m_listing.get();
    return true;
}
