// loader-pack publish SOURCE_FOLDER UPDATE_FOLDER [--verid ID] [--keep N]
// [--key KEYFILE [--product NAME]] [--skipunchanged] [--prune] [--allow-settings]
// [--rings R1;R2] [--rollout N] [--wait SECONDS]: publishes a package in one
// step, with no change to the package format. The files go into a new version folder
// (UPDATE_FOLDER\<verid>) first; only then is UPDATE_FOLDER\options.ini replaced, at once, by one
// that names it. A launcher that starts meanwhile copies the old package whole or the new one.
//
// Others may write to the update folder. So the release is read once, in
// SOURCE_FOLDER; the version folder must then hold exactly that (whether
// copied now or there already), and a signature covers what was read in the
// release, never what the update folder holds.
//
// Publishes to one update folder run one at a time (PublishLock), and one
// that fails takes back what it wrote: every version folder on the share is
// one the history names, and options.ini and package.sig name one package.
// Each publish takes the next sequence (Publication.h), and a signed one
// keeps its signature for a later rollback (History.h). Older version
// folders go only when publish made them (VersionMark.h), whatever the
// history names.
#include "tools/pack/base/Commands.h"

#include "framework/FileFind.h"
#include "system/ModulePath.h"
#include "system/PathStrings.h"
#include "crypto/Sha256.h"
#include "system/TextFile.h"
#include "settings/PackageSettings.h"
#include "settings/SettingsFile.h"
#include "system/FileInfo.h"
#include "tools/pack/record/History.h"
#include "tools/pack/read/Lint.h"
#include "tools/pack/base/Output.h"
#include "tools/pack/base/Package.h"
#include "tools/pack/publish/Publication.h"
#include "tools/pack/publish/Release.h"
#include "system/RemovePath.h"
#include "tools/pack/record/Signing.h"
#include "tools/pack/record/VersionMark.h"
#include "update/copy/CopyReport.h"
#include "update/copy/CopyRules.h"
#include "update/copy/TreeCopy.h"
#include "update/copy/DiskActions.h"
#include "update/package/PackageManifest.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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

// The settings of the package published as id, as its options.ini names them.
PackageSettings SettingsOf(const CString& id, const PublishArguments& arguments) {
    PackageSettings settings;
    settings.versionId = id;
    settings.files = id + "\\*";
    settings.skipUnchanged = arguments.skipUnchanged;
    settings.required = arguments.required;
    settings.prune = arguments.prune;
    settings.hasRings = arguments.rings.has_value();
    settings.rings = arguments.rings ? arguments.rings->c_str() : "";
    settings.hasRollout = arguments.rollout.has_value();
    settings.rollout = arguments.rollout ? arguments.rollout->c_str() : "";
    return settings;
}

// The manifest of the release as published with settings: every file by its
// name in the update folder, with the size and SHA-256 read in the release,
// and the settings exactly as options.ini carries them.
PackageManifest ManifestOf(const Release& release, const PackageSettings& settings,
                           const PublishArguments& arguments, unsigned long long sequence) {
    PackageManifest manifest;
    manifest.versionId = settings.versionId;
    manifest.files = settings.files;
    manifest.dirs = settings.dirs;
    manifest.skipUnchanged = settings.skipUnchanged;
    manifest.prune = settings.prune;
    manifest.product = arguments.product ? arguments.product->c_str() : "";
    manifest.hasRings = settings.hasRings;
    manifest.rings = settings.rings;
    manifest.hasRollout = settings.hasRollout;
    manifest.rollout = settings.rollout;
    manifest.required = settings.required;
    manifest.sequence = sequence;
    for (const auto& file : release.files) {
        ManifestFile entry;
        entry.size = file.second.size;
        entry.sha256 = file.second.sha256;
        manifest.Add(settings.versionId + "\\" + file.first.c_str(), entry);
    }
    return manifest;
}

// What publish did, or the failure that stopped it.
struct Published {
    Failure failure;
    CString update;
    CString id;
    bool already = false; // the update folder held the package already
    unsigned long long sequence = 0;
    CString signatureFile; // package.sig as written, when signed
    std::vector<std::string> kept;
    std::vector<std::string> removed;
    std::vector<std::string> leftAlone;  // named by the history, not made by publish
    std::vector<CString> warnings;       // steps that failed once the package was in place
    std::vector<Difference> differences; // of a version folder from the release
    std::vector<Finding> findings;       // of the published package
    int lintErrors = 0;
};

// What a publish wrote to the share before the steps that make the package
// current, to be taken back should they fail.
struct Written {
    CString update;
    bool history = false; // rewritten with the new id; previousHistory held it before
    History previousHistory;
    CString versionFolder; // made by this publish, or empty

    // Empty, or what could not be taken back.
    CString TakeBack() const {
        CString failed;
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
// history does not name. An unsigned one (marked) gets publish's mark, the
// proof that publish made it; a signed one has its kept signature.
Failure MakeVersionFolder(const CString& source, const Release& release,
                          const CString& versionFolder, bool marked, Written& written,
                          std::vector<Difference>& differences) {
    const CString staging = versionFolder + kStagingSuffix;
    if (const DWORD error = RemovePath(staging))
        return {1, "removing " + staging + " failed: " + SystemReason(error)};
    CString problem = CopyIntoNewFolder(source, staging);
    if (problem.IsEmpty() && marked &&
        !WritePublishedMark(staging, LastPathComponent(versionFolder)))
        problem = "writing " + staging + "\\" + kPublishedMarkName +
                  " failed: " + SystemReason(GetLastError());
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
    History history = written.previousHistory;
    history.ids.push_back(LastPathComponent(versionFolder).GetString());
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

// Only version folders this tool made go (with their kept signatures), and
// never the one just published: the last keep ids of the history stay, the
// others are removed when publish made them (VersionMark.h); any other is
// left alone, and the history no longer names it. One that cannot be removed
// stays in the history, for a later publish to try again. The history keeps
// the publish's sequence.
void KeepLastVersions(const CString& update, const CString& id, int keep, const PublisherKey* key,
                      Published& published) {
    History history = ReadHistory(update);
    std::vector<std::string>& ids = history.ids;
    ids.erase(std::remove(ids.begin(), ids.end(), id.GetString()), ids.end());
    ids.push_back(id.GetString());
    const size_t excess =
        ids.size() > static_cast<size_t>(keep) ? ids.size() - static_cast<size_t>(keep) : 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i < excess) {
            if (!PublishMade(update, ids[i].c_str(), key)) {
                published.leftAlone.push_back(ids[i]);
                continue;
            }
            const DWORD error = RemovePath(update + ids[i].c_str());
            if (error == 0) {
                published.removed.push_back(ids[i]);
                if (const DWORD kept = RemoveKeptSignature(update, ids[i].c_str()))
                    published.warnings.push_back("removing " +
                                                 KeptSignaturePath(update, ids[i].c_str()) +
                                                 " failed: " + SystemReason(kept));
                continue;
            }
            published.warnings.push_back("removing version folder " + update + ids[i].c_str() +
                                         " failed: " + SystemReason(error) +
                                         "; the history keeps it");
        }
        published.kept.push_back(ids[i]);
    }
    if (!WriteHistory(update, {published.kept, published.sequence}))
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

// The release's files and folders that launchers keep as names of their own
// ("~ldr."): none would ever be delivered.
std::vector<Difference> LauncherOwnNames(const Release& release) {
    std::vector<Difference> names;
    for (const std::string& path : release.paths) {
        CString name = path.c_str();
        if (path.back() == '\\')
            name = name.Left(name.GetLength() - 1);
        if (IsLauncherOwnName(LastPathComponent(name)))
            names.push_back({path, "own name"});
    }
    return names;
}

// Puts the release in place as id: its version folder, checked to hold
// exactly the release; its signature; and only then the settings that name
// it. A version folder that differs is left alone, and nothing changes; a
// step that fails takes back what was written.
Failure PlaceVersion(const CString& source, const Release& release,
                     const PublishArguments& arguments, const PublisherKey* key,
                     Published& published) {
    const CString& update = published.update;
    const CString& id = published.id;
    const CString versionFolder = update + id;
    Written written;
    written.update = update;
    if (GetFileAttributesA(versionFolder) == INVALID_FILE_ATTRIBUTES) {
        const Failure failure = MakeVersionFolder(source, release, versionFolder, key == nullptr,
                                                  written, published.differences);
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
        // Signed, the folder is proven by its kept signature; launchers with a
        // key built before the mark would refuse it as a file not signed.
        const CString mark = versionFolder + "\\" + kPublishedMarkName;
        if (key && KindOf(mark) == PathKind::File && !DeleteFileA(mark))
            return {1, "removing " + mark + " failed: " + SystemReason(GetLastError()) +
                           "; nothing was published"};
    }
    const PackageSettings shipped = SettingsOf(id, arguments);
    const CString settings = FormatPackageSettings(shipped);
    CString current;
    published.already = written.versionFolder.IsEmpty() &&
                        ReadWholeFile(PackageSettingsPath(update), 64 * 1024, current) &&
                        current == settings;
    if (key) {
        const Failure claimed = ClaimSequence(*key, published.sequence);
        if (claimed.code != 0)
            return TakenBack(written, claimed.message);
        CString error;
        if (!SignManifest(ManifestOf(release, shipped, arguments, published.sequence),
                          key->privateKey, published.signatureFile, error))
            return TakenBack(written, error);
    }
    // Every publication, signed or not, says what it delivers to readers
    // that cannot list the update folder.
    const CString index = FormatIndex(release, shipped, published.sequence);
    CString notTakenBack;
    const Failure failure = MakeCurrent(update, key ? &published.signatureFile : nullptr, &index,
                                        published.already ? nullptr : &settings, notTakenBack);
    if (failure.code != 0)
        return TakenBack(written, failure.message + notTakenBack);
    return {};
}

// Under the update folder's lock: what a publish left that was cut off goes,
// then the release is put in place with the next sequence, its signature is
// kept, and older versions go.
Failure PublishLocked(const CString& source, const Release& release,
                      const PublishArguments& arguments, const PublisherKey* key,
                      Published& published) {
    const CString& update = published.update;
    PublishLock lock;
    Beginning begun;
    Failure failure = BeginPublication(lock, update, arguments.waitSeconds, key, begun);
    if (failure.code != 0)
        return {failure.code, failure.message + "; nothing was published"};
    published.sequence = begun.sequence;
    RemoveLeftStaging(update, published.warnings);
    failure = PlaceVersion(source, release, arguments, key, published);
    if (failure.code != 0)
        return failure;
    if (key && !KeepSignature(update, published.id, published.signatureFile))
        published.warnings.push_back("keeping the signature as " +
                                     KeptSignaturePath(update, published.id) +
                                     " failed: " + SystemReason(GetLastError()) +
                                     "; a signed rollback to this version is not possible");
    KeepLastVersions(update, published.id, arguments.keep, key, published);
    return {};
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
    PublisherKey key;
    if (arguments.keyFile) {
        published.failure = KeyFilePlace(arguments.keyFile->c_str(), source, update);
        if (published.failure.code != 0)
            return published;
        CString error;
        if (!ReadKeyFile(arguments.keyFile->c_str(), key, error))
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
    published.differences = LauncherOwnNames(release);
    if (!published.differences.empty())
        return failed(1, source +
                             " holds names that launchers keep for their own (beginning "
                             "with ~ldr.): no launcher would deliver them; nothing was "
                             "published" +
                             DifferenceLines(published.differences));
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
    published.failure =
        PublishLocked(source, release, arguments, arguments.keyFile ? &key : nullptr, published);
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

void PrintText(const Published& published, const PublishArguments& arguments) {
    if (published.already)
        std::printf("%s is published in %s already: nothing changed\n", published.id.GetString(),
                    published.update.GetString());
    else
        std::printf("published %s into %s%s\\\n", published.id.GetString(),
                    published.update.GetString(), published.id.GetString());
    if (arguments.rings || arguments.rollout)
        std::printf("admits: %s\n", AdmittedText(SettingsOf(published.id, arguments)).GetString());
    std::printf("sequence: %s, %s\n", std::to_string(published.sequence).c_str(),
                arguments.keyFile ? "signed" : "not signed");
    std::string kept;
    for (const std::string& id : published.kept)
        kept += " " + id;
    std::printf("version folders kept:%s\n", kept.c_str());
    for (const std::string& id : published.removed)
        std::printf("version folder removed: %s\n", id.c_str());
    for (const std::string& id : published.leftAlone)
        std::printf("left alone: %s (publish did not make it)\n", id.c_str());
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

Json JsonOf(const Published& published, const PublishArguments& arguments) {
    Json json;
    json["updateFolder"] = Utf8(published.update);
    json["verid"] = Utf8(published.id);
    if (published.failure.code != 0) {
        const CString& message = published.failure.message;
        const int lineEnd = message.Find("\n");
        json["published"] = false;
        json["error"] = Utf8(lineEnd < 0 ? message : message.Left(lineEnd));
        json["differences"] = DifferencesJson(published.differences);
        return json;
    }
    json["published"] = !published.already;
    json["rings"] = arguments.rings ? Json(Utf8(arguments.rings->c_str())) : Json();
    json["rollout"] = arguments.rollout ? Json(std::stoi(*arguments.rollout)) : Json();
    json["sequence"] = published.sequence;
    json["kept"] = IdsJson(published.kept);
    json["removed"] = IdsJson(published.removed);
    json["leftAlone"] = IdsJson(published.leftAlone);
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
            PrintJson(JsonOf(published, arguments));
        return PrintFailure("publish", published.failure);
    }
    if (arguments.json)
        PrintJson(JsonOf(published, arguments));
    else
        PrintText(published, arguments);
    return published.lintErrors > 0 ? 1 : 0;
}
