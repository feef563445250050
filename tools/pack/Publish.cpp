// loader-pack publish SOURCE_FOLDER UPDATE_FOLDER [--verid ID] [--keep N]
// [--key KEYFILE [--product NAME]] [--skipunchanged] [--allow-settings]
// [--wait SECONDS]: publishes a package in one step, with no change to the
// package format. The files go into a new version folder (UPDATE_FOLDER\<verid>)
// first; only then is UPDATE_FOLDER\options.ini replaced, at once, by one that
// names it. A launcher that starts meanwhile copies the old package whole or
// the new one.
//
// Others may write to the update folder. So the release is read once, in
// SOURCE_FOLDER; the version folder must then hold exactly that (whether
// copied now or there already), and a signature covers what was read in the
// release, never what the update folder holds.
//
// Publishes to one update folder run one at a time (PublishLock), and one
// that fails takes back what it wrote: every version folder on the share is
// one the history names, and options.ini and package.sig name one package.
#include "tools/pack/Commands.h"

#include "framework/FileFind.h"
#include "system/ModulePath.h"
#include "system/PathStrings.h"
#include "crypto/Sha256.h"
#include "system/TextFile.h"
#include "settings/PackageSettings.h"
#include "settings/SettingsFile.h"
#include "system/FileInfo.h"
#include "tools/pack/Lint.h"
#include "tools/pack/PublishLock.h"
#include "tools/pack/Output.h"
#include "tools/pack/Package.h"
#include "tools/pack/Signing.h"
#include "update/copy/CopyReport.h"
#include "update/copy/TreeCopy.h"
#include "update/copy/DiskActions.h"
#include "update/copy/FileArrival.h"
#include "update/package/PackageManifest.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// A release as publish reads it, once: every file and folder below it by
// relative path (as ListTree gives them), and each file's content.
struct Release {
    std::vector<std::string> paths;
    std::map<std::string, FileContent> files;
};

// Each file's content, once release.paths is listed; empty, or what failed.
CString ReadReleaseFiles(const CString& source, Release& release) {
    for (const std::string& path : release.paths) {
        if (path.back() == '\\')
            continue;
        if (!ReadFileContent(source + path.c_str(), release.files[path]))
            return "reading " + source + path.c_str() + " failed: " + SystemReason(GetLastError());
    }
    return CString();
}

int HexValue(char ch) {
    return ch >= '0' && ch <= '9' ? ch - '0' : ch - 'a' + 10;
}

// The id of a release's content: SHA-256 over every relative name and every
// file's digest, shortened. The same content gives the same id.
bool ContentId(const Release& release, CString& id) {
    CSha256 hash;
    if (!hash.IsValid())
        return false;
    for (const std::string& path : release.paths) {
        hash.Update(path.c_str(), path.size() + 1);
        if (path.back() == '\\')
            continue;
        const CString& hex = release.files.at(path).sha256;
        Sha256Digest digest;
        for (int i = 0; i < 32; ++i)
            digest.bytes[i] =
                static_cast<unsigned char>(HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]));
        hash.Update(digest.bytes, sizeof(digest.bytes));
    }
    Sha256Digest digest;
    if (!hash.Finish(digest))
        return false;
    id = HexOf(digest).Left(16);
    return true;
}

// An id the launcher and the file system take as it is: a folder name that
// the "files" list can carry, and so never a path.
bool UsableId(const CString& id) {
    if (id.IsEmpty() || id.GetLength() > 200 || id == kNoValue || id == "." || id == "..")
        return false;
    for (int i = 0; i < id.GetLength(); ++i) {
        const char ch = id[i];
        if (static_cast<unsigned char>(ch) < 32 ||
            std::string("\\/:*?\"<>|;,").find(ch) != std::string::npos)
            return false;
    }
    return id[id.GetLength() - 1] != '.' && id[id.GetLength() - 1] != ' ' && id[0] != ' ';
}

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes what stands at path and never follows a link (a junction, a
// symbolic link): a link goes as a link, whatever it points to stays.
// Returns 0, or the system's error of the first step that failed.
DWORD RemovePath(const CString& path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
    }
    DWORD error = 0;
    const auto step = [&error](BOOL done) {
        if (!done && error == 0)
            error = GetLastError();
    };
    if (IsLink(attributes)) {
        step((attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(path) : DeleteFileA(path));
        return error;
    }
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        step(DeleteFileA(path));
        return error;
    }
    CFileFind find;
    BOOL more = find.FindFile(path + "\\*");
    while (more) {
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        if (name == "." || name == "..")
            continue;
        const DWORD inner = RemovePath(path + "\\" + name);
        error = error == 0 ? inner : error;
    }
    // The search holds the folder open.
    find.Close();
    step(RemoveDirectoryA(path));
    return error;
}

const char kStagingSuffix[] = ".staging";

// A publish that was cut off (a crash, a power cut) leaves its staging
// folder behind; the next one removes it. Only folders of names publish
// makes go (a link in their place as a link).
void RemoveLeftStaging(const CString& update, std::vector<CString>& warnings) {
    const int suffix = static_cast<int>(sizeof(kStagingSuffix) - 1);
    std::vector<CString> left;
    CFileFind find;
    BOOL more = find.FindFile(update + "*" + kStagingSuffix);
    while (more) {
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        const int stem = name.GetLength() - suffix;
        if (find.IsDirectory() && stem > 0 && name.Mid(stem) == kStagingSuffix &&
            UsableId(name.Left(stem)))
            left.push_back(name);
    }
    find.Close();
    for (const CString& name : left)
        if (const DWORD error = RemovePath(update + name))
            warnings.push_back(
                "removing " + update + name +
                ", left by a publish that was cut off, failed: " + SystemReason(error));
}

// The history's ids, less any line that is no version folder of update:
// whoever can write the history must not make publish remove anything else.
std::vector<std::string> ReadHistory(const CString& update) {
    std::vector<std::string> ids;
    CString text;
    if (!ReadWholeFile(update + kHistoryName, 64 * 1024, text))
        return ids;
    int start = 0;
    while (start < text.GetLength()) {
        int end = start;
        while (end < text.GetLength() && text[end] != '\n')
            ++end;
        CString line = text.Mid(start, end - start);
        if (!line.IsEmpty() && line[line.GetLength() - 1] == '\r')
            line = line.Left(line.GetLength() - 1);
        if (UsableId(line) && IsFolder(update + line))
            ids.push_back(line.GetString());
        start = end + 1;
    }
    return ids;
}

bool WriteHistory(const CString& update, const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids)
        text += id + "\r\n";
    return ReplaceFileInOneStep(update + kHistoryName, text.c_str());
}

// Copies the source's files and folders into a new folder, with the engine
// the launcher copies with; empty, or the first step that failed and why.
CString CopyIntoNewFolder(const CString& source, const CString& folder) {
    if (!CreateDirectoryA(folder, nullptr))
        return "making " + folder + " failed: " + SystemReason(GetLastError());
    DiskActions actions(GetModulePath());
    CopyReport report;
    CopyWalk walk{actions, report};
    CopyMatchingFiles(JoinPath(source, "*"), AddTrailingBackslash(folder), true, walk);
    for (const CopyEvent& event : report.Events()) {
        if (event.step != CopyStep::FileFailed && event.step != CopyStep::FolderFailed &&
            event.step != CopyStep::ListFailed)
            continue;
        const CString reason = event.error != 0 ? SystemReason(event.error)
                               : event.failure != CopyFailure::None
                                   ? CString(DescribeFailure(event.failure))
                                   : CString("refused");
        return "copying " + source + " into " + folder + " failed at " + event.path + ": " + reason;
    }
    return CString();
}

// One way a version folder differs from the release: a path it holds that
// the release does not ("extra"), one it lacks ("missing"), a file of
// another content ("differs") or one that cannot be read ("unreadable").
struct Difference {
    std::string path; // relative, a folder's with a trailing backslash
    const char* what;
};

// Every difference between folder and the release, in path order; none when
// it holds exactly the release. What keeps the comparison from being made
// at all (no folder, a link in its place, which is never the release) goes
// to problem.
std::vector<Difference> DifferencesFromRelease(const CString& folder, const Release& release,
                                               CString& problem) {
    std::vector<Difference> differences;
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        problem = folder + " is no folder";
        return differences;
    }
    if (IsLink(attributes)) {
        problem = folder + " is a link";
        return differences;
    }
    const std::vector<std::string> held = ListTree(AddTrailingBackslash(folder));
    std::vector<std::string> paths;
    std::set_union(held.begin(), held.end(), release.paths.begin(), release.paths.end(),
                   std::back_inserter(paths));
    for (const std::string& path : paths) {
        const bool inFolder = std::binary_search(held.begin(), held.end(), path);
        const bool inRelease = std::binary_search(release.paths.begin(), release.paths.end(), path);
        if (!inRelease) {
            differences.push_back({path, "extra"});
        } else if (!inFolder) {
            differences.push_back({path, "missing"});
        } else if (path.back() != '\\') {
            switch (JudgeArrival(JoinPath(folder, path.c_str()), release.files.at(path))) {
            case Arrival::Whole:
                break;
            case Arrival::Missing:
                differences.push_back({path, "unreadable"});
                break;
            case Arrival::DiffersInSize:
            case Arrival::Differs:
                differences.push_back({path, "differs"});
                break;
            }
        }
    }
    return differences;
}

// The differences as lines below a message, one for each.
CString DifferenceLines(const std::vector<Difference>& differences) {
    CString lines;
    for (const Difference& difference : differences) {
        char what[16];
        std::snprintf(what, sizeof(what), "%-10s", difference.what);
        lines += CString("\n  ") + what + " " + difference.path.c_str();
    }
    return lines;
}

// The manifest of the release as published as id: every file by its name in
// the update folder, with the size and SHA-256 read in the release.
PackageManifest ManifestOf(const Release& release, const CString& id,
                           const PublishArguments& arguments) {
    PackageManifest manifest;
    manifest.versionId = id;
    manifest.files = id + "\\*";
    manifest.skipUnchanged = arguments.skipUnchanged;
    manifest.product = arguments.product ? arguments.product->c_str() : "";
    for (const auto& file : release.files) {
        ManifestFile entry;
        entry.size = file.second.size;
        entry.sha256 = file.second.sha256;
        manifest.Add(id + "\\" + file.first.c_str(), entry);
    }
    return manifest;
}

// What publish did, or the failure that stopped it.
struct Published {
    Failure failure;
    CString update;
    CString id;
    bool already = false; // the update folder held the package already
    std::vector<std::string> kept;
    std::vector<std::string> removed;
    std::vector<CString> warnings;       // steps that failed once the package was in place
    std::vector<Difference> differences; // of a version folder from the release
    std::vector<Finding> findings;       // of the published package
    int lintErrors = 0;
};

// What a publish wrote to the share before the step that makes the package
// current, to be taken back should that step not be reached.
struct Written {
    CString update;
    bool history = false; // rewritten with the new id; previousHistory held it before
    std::vector<std::string> previousHistory;
    CString versionFolder; // made by this publish, or empty
    bool signature = false;
    bool hadSignature = false;
    CString previousSignature;

    // Empty, or what could not be taken back.
    CString TakeBack() const {
        CString failed;
        const CString signatureFile = update + kSignatureFileName;
        if (signature && !(hadSignature ? ReplaceFileInOneStep(signatureFile, previousSignature)
                                        : DeleteFileA(signatureFile) != FALSE))
            failed += "; restoring " + signatureFile + " failed: " + SystemReason(GetLastError());
        if (!versionFolder.IsEmpty())
            if (const DWORD error = RemovePath(versionFolder))
                failed += "; removing " + versionFolder + " failed: " + SystemReason(error);
        if (history && !WriteHistory(update, previousHistory))
            failed +=
                "; restoring " + update + kHistoryName + " failed: " + SystemReason(GetLastError());
        return failed;
    }
};

Failure TakenBack(const Written& written, const CString& message) {
    return {1, message + "; nothing was published" + written.TakeBack()};
}

// The new version folder, filled from the source alone under a staging name,
// checked against the release, named in the history and only then moved
// into place: whatever stops the publish, no version folder is left that the
// history does not name.
Failure MakeVersionFolder(const CString& source, const Release& release,
                          const CString& versionFolder, Written& written,
                          std::vector<Difference>& differences) {
    const CString staging = versionFolder + kStagingSuffix;
    if (const DWORD error = RemovePath(staging))
        return {1, "removing " + staging + " failed: " + SystemReason(error)};
    CString problem = CopyIntoNewFolder(source, staging);
    if (problem.IsEmpty()) {
        differences = DifferencesFromRelease(staging, release, problem);
        // Changed during the copy, or the copy did not bring the release whole.
        if (problem.IsEmpty() && !differences.empty())
            problem = staging + " differs from the release after the copy";
    }
    if (!problem.IsEmpty()) {
        RemovePath(staging);
        return {1, problem + "; nothing was published" + DifferenceLines(differences)};
    }
    written.previousHistory = ReadHistory(written.update);
    std::vector<std::string> history = written.previousHistory;
    history.push_back(LastPathComponent(versionFolder).GetString());
    if (!WriteHistory(written.update, history)) {
        const DWORD error = GetLastError();
        RemovePath(staging);
        return {1, "writing " + written.update + kHistoryName + " failed: " + SystemReason(error) +
                       "; nothing was published"};
    }
    written.history = true;
    if (!MoveFileExA(staging, versionFolder, 0)) {
        const DWORD error = GetLastError();
        RemovePath(staging);
        return TakenBack(written, "moving " + staging + " to " + versionFolder +
                                      " failed: " + SystemReason(error));
    }
    written.versionFolder = versionFolder;
    return {};
}

// Only version folders this tool made go, and never the one just published:
// the last keep ids of the history stay, the others are removed. One that
// cannot be removed stays in the history, for a later publish to try again.
void KeepLastVersions(const CString& update, const CString& id, int keep, Published& published) {
    std::vector<std::string> history = ReadHistory(update);
    history.erase(std::remove(history.begin(), history.end(), id.GetString()), history.end());
    history.push_back(id.GetString());
    const size_t excess =
        history.size() > static_cast<size_t>(keep) ? history.size() - static_cast<size_t>(keep) : 0;
    for (size_t i = 0; i < history.size(); ++i) {
        if (i < excess) {
            const DWORD error = RemovePath(update + history[i].c_str());
            if (error == 0) {
                published.removed.push_back(history[i]);
                continue;
            }
            published.warnings.push_back("removing version folder " + update + history[i].c_str() +
                                         " failed: " + SystemReason(error) +
                                         "; the history keeps it");
        }
        published.kept.push_back(history[i]);
    }
    if (!WriteHistory(update, published.kept))
        published.warnings.push_back("writing " + update + kHistoryName +
                                     " failed: " + SystemReason(GetLastError()));
}

// A failure when the key file lies in the release (publishing it) or in the
// update folder (where readers of the share find it).
Failure KeyFilePlace(const CString& keyFile, const CString& source, const CString& update) {
    const CString key = WithoutTrailingBackslash(FullFolder(keyFile));
    CString relative;
    if (RelativePath(key, source, relative))
        return {2, key + " lies in the release: it would be published"};
    if (RelativePath(key, update, relative))
        return {2, key + " lies in the update folder, open to its readers"};
    return {};
}

// The release and the update folder must be apart: one inside the other
// would publish the update folder into itself, or the release into the share.
Failure FolderPlaces(const CString& source, const CString& update) {
    CString relative;
    if (SamePath(source, update))
        return {2, source + " is both the release and the update folder"};
    if (RelativePath(update, source, relative))
        return {2, "the update folder " + update + " lies in the release " + source};
    if (RelativePath(source, update, relative))
        return {2, "the release " + source + " lies in the update folder " + update};
    return {};
}

// An options.ini at the release's top lands in every install as its
// settings, which is seldom meant.
bool HoldsSettingsFile(const Release& release) {
    for (const std::string& path : release.paths)
        if (SamePath(path.c_str(), kSettingsFileName))
            return true;
    return false;
}

// Puts the release in place as id: its version folder, checked to hold
// exactly the release; its signature; and only then the settings that name
// it. A version folder that differs is left alone, and nothing changes; a
// step that fails takes back what was written.
Failure PlaceVersion(const CString& source, const Release& release,
                     const PublishArguments& arguments, const Bytes& privateKey,
                     Published& published) {
    const CString& update = published.update;
    const CString& id = published.id;
    const CString versionFolder = update + id;
    Written written;
    written.update = update;
    if (GetFileAttributesA(versionFolder) == INVALID_FILE_ATTRIBUTES) {
        const Failure failure =
            MakeVersionFolder(source, release, versionFolder, written, published.differences);
        if (failure.code != 0)
            return failure;
    } else {
        CString problem;
        published.differences = DifferencesFromRelease(versionFolder, release, problem);
        if (problem.IsEmpty() && !published.differences.empty())
            problem = versionFolder + " differs from the release";
        if (!problem.IsEmpty())
            return {1, problem + "; it was left alone and nothing was published" +
                           DifferenceLines(published.differences)};
    }
    const CString settingsFile = PackageSettingsPath(update);
    PackageSettings shipped;
    shipped.versionId = id;
    shipped.files = id + "\\*";
    shipped.skipUnchanged = arguments.skipUnchanged;
    const CString settings = FormatPackageSettings(shipped);
    CString current;
    published.already = written.versionFolder.IsEmpty() &&
                        ReadWholeFile(settingsFile, 64 * 1024, current) && current == settings;
    // Signed before the settings name the package: a launcher never sees
    // the new package without its signature.
    if (!privateKey.empty()) {
        const CString signatureFile = update + kSignatureFileName;
        written.hadSignature = KindOf(signatureFile) != PathKind::Missing;
        if (written.hadSignature &&
            !ReadWholeFile(signatureFile, 64 * 1024 * 1024, written.previousSignature))
            return TakenBack(written, "reading " + signatureFile +
                                          " failed: " + SystemReason(GetLastError()));
        CString error;
        if (!SignPublishedPackage(update, ManifestOf(release, id, arguments), privateKey, error))
            return TakenBack(written, error);
        written.signature = true;
    }
    if (!published.already && !ReplaceFileInOneStep(settingsFile, settings))
        return TakenBack(written,
                         "writing " + settingsFile + " failed: " + SystemReason(GetLastError()));
    return {};
}

// Under the update folder's lock: what a publish left that was cut off goes,
// then the release is put in place and older versions go.
Failure PublishLocked(const CString& source, const Release& release,
                      const PublishArguments& arguments, const Bytes& privateKey,
                      Published& published) {
    PublishLock lock;
    unsigned long error = 0;
    if (!lock.Take(published.update, static_cast<unsigned>(arguments.waitSeconds), error))
        return {1, "the lock " + published.update + kLockName + " was not taken in " +
                       std::to_string(arguments.waitSeconds).c_str() +
                       " s (another publish to this update folder holds it?): " +
                       SystemReason(error) + "; nothing was published"};
    RemoveLeftStaging(published.update, published.warnings);
    const Failure failure = PlaceVersion(source, release, arguments, privateKey, published);
    if (failure.code == 0)
        KeepLastVersions(published.update, published.id, arguments.keep, published);
    return failure;
}

Published Publish(const PublishArguments& arguments) {
    Published published;
    const CString source = FullFolder(arguments.sourceFolder.c_str());
    const CString update = FullFolder(arguments.updateFolder.c_str());
    published.update = update;
    const auto failed = [&published](int code, const CString& message) {
        published.failure = {code, message};
        return published;
    };
    if (!IsFolder(source))
        return failed(2, source + " is no folder");
    published.failure = FolderPlaces(source, update);
    if (published.failure.code != 0)
        return published;
    Bytes privateKey;
    if (arguments.keyFile) {
        published.failure = KeyFilePlace(arguments.keyFile->c_str(), source, update);
        if (published.failure.code != 0)
            return published;
        CString error;
        if (!ReadKeyFile(arguments.keyFile->c_str(), privateKey, error))
            return failed(2, error);
    }
    if (arguments.verid && !UsableId(arguments.verid->c_str()))
        return failed(2, "\"" + CString(arguments.verid->c_str()) + "\" cannot be a version id");
    Release release;
    release.paths = ListTree(source);
    if (!arguments.allowSettings && HoldsSettingsFile(release))
        return failed(1, source + kSettingsFileName +
                             " would be installed on every PC as its settings; nothing was "
                             "published (publish with --allow-settings if that is meant)");
    const CString problem = ReadReleaseFiles(source, release);
    if (!problem.IsEmpty())
        return failed(1, problem);
    if (arguments.verid)
        published.id = arguments.verid->c_str();
    else if (!ContentId(release, published.id))
        return failed(1, "the system gave no SHA-256 for the release's id");
    const bool madeUpdate = CreateDirectoryA(update, nullptr) != FALSE;
    if (!madeUpdate && !IsFolder(update))
        return failed(1, "making the update folder " + update +
                             " failed: " + SystemReason(GetLastError()));
    published.failure = PublishLocked(source, release, arguments, privateKey, published);
    if (published.failure.code != 0) {
        // Only when nothing else went in meanwhile.
        if (madeUpdate)
            RemoveDirectoryA(update);
        return published;
    }
    published.findings = LintPackage(update, "C:\\Program Files\\" + LastPathComponent(update));
    for (const Finding& finding : published.findings)
        published.lintErrors += finding.severity == Severity::Error ? 1 : 0;
    return published;
}

void PrintText(const Published& published) {
    if (published.already)
        std::printf("%s is published in %s already: nothing changed\n", published.id.GetString(),
                    published.update.GetString());
    else
        std::printf("published %s into %s%s\\\n", published.id.GetString(),
                    published.update.GetString(), published.id.GetString());
    std::string kept;
    for (const std::string& id : published.kept)
        kept += " " + id;
    std::printf("version folders kept:%s\n", kept.c_str());
    for (const std::string& id : published.removed)
        std::printf("version folder removed: %s\n", id.c_str());
    for (const CString& warning : published.warnings)
        std::printf("warning  %s\n", warning.GetString());
    for (const Finding& finding : published.findings)
        if (finding.severity != Severity::Note)
            std::printf("%-8s %s: %s; the launcher %s\n", SeverityName(finding.severity),
                        finding.subject.GetString(), finding.problem.GetString(),
                        finding.consequence.GetString());
}

Json IdsJson(const std::vector<std::string>& ids) {
    Json json = Json::array();
    for (const std::string& id : ids)
        json.push_back(Utf8(id.c_str()));
    return json;
}

Json JsonOf(const Published& published) {
    Json json;
    json["updateFolder"] = Utf8(published.update);
    json["verid"] = Utf8(published.id);
    if (published.failure.code != 0) {
        const CString& message = published.failure.message;
        const int lineEnd = message.Find("\n");
        json["published"] = false;
        json["error"] = Utf8(lineEnd < 0 ? message : message.Left(lineEnd));
        Json differences = Json::array();
        for (const Difference& difference : published.differences)
            differences.push_back(
                {{"path", Utf8(difference.path.c_str())}, {"what", difference.what}});
        json["differences"] = differences;
        return json;
    }
    json["published"] = !published.already;
    json["kept"] = IdsJson(published.kept);
    json["removed"] = IdsJson(published.removed);
    Json warnings = Json::array();
    for (const CString& warning : published.warnings)
        warnings.push_back(Utf8(warning));
    json["warnings"] = warnings;
    json["lintErrors"] = published.lintErrors;
    return json;
}

} // namespace

int RunPublish(const PublishArguments& arguments) {
    const Published published = Publish(arguments);
    if (published.failure.code != 0) {
        if (arguments.json)
            PrintJson(JsonOf(published));
        return PrintFailure("publish", published.failure);
    }
    if (arguments.json)
        PrintJson(JsonOf(published));
    else
        PrintText(published);
    return published.lintErrors > 0 ? 1 : 0;
}
