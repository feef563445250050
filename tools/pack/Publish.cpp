// loader-pack publish SOURCE_FOLDER UPDATE_FOLDER [--verid ID] [--keep N]
// [--key KEYFILE [--product NAME]]: publishes a package in one step, with no
// change to the package format. The files go into a new version folder
// UPDATE_FOLDER\<verid>\ first; only then is UPDATE_FOLDER\options.ini
// replaced, at once, by one that names it. A launcher that starts meanwhile
// copies the old package whole or the new one.
//
// Others may write to the update folder. So the release is read once, in
// SOURCE_FOLDER; the version folder must then hold exactly that (whether
// copied now or there already), and a signature covers what was read in the
// release, never what the update folder holds.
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
#include "tools/pack/Output.h"
#include "tools/pack/Package.h"
#include "tools/pack/Signing.h"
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

bool ReadRelease(const CString& source, Release& release) {
    release.paths = ListTree(source);
    for (const std::string& path : release.paths) {
        if (path.back() == '\\')
            continue;
        if (!ReadFileContent(source + path.c_str(), release.files[path]))
            return false;
    }
    return true;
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
void RemovePath(const CString& path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (IsLink(attributes)) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveDirectoryA(path);
        else
            DeleteFileA(path);
        return;
    }
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(path);
        return;
    }
    CFileFind find;
    BOOL more = find.FindFile(path + "\\*");
    while (more) {
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        if (name != "." && name != "..")
            RemovePath(path + "\\" + name);
    }
    // The search holds the folder open.
    find.Close();
    RemoveDirectoryA(path);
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

// Copies the source's files and folders into a new folder, with the engine
// the launcher copies with; false when anything failed.
bool CopyIntoNewFolder(const CString& source, const CString& folder) {
    if (!CreateDirectoryA(folder, nullptr))
        return false;
    DiskActions actions(GetModulePath());
    CopyReport report;
    CopyWalk walk{actions, report};
    CopyMatchingFiles(JoinPath(source, "*"), AddTrailingBackslash(folder), true, walk);
    return report.Failures() == 0;
}

// How folder differs from the release (the first difference found), or
// empty when it holds exactly the release: the same files and folders, and
// each file of the same size and SHA-256. A link in the folder's place is
// never the release.
CString DifferenceFromRelease(const CString& folder, const Release& release) {
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return folder + " is no folder";
    if (IsLink(attributes))
        return folder + " is a link";
    const std::vector<std::string> held = ListTree(AddTrailingBackslash(folder));
    std::vector<std::string> difference;
    std::set_difference(held.begin(), held.end(), release.paths.begin(), release.paths.end(),
                        std::back_inserter(difference));
    if (!difference.empty())
        return JoinPath(folder, difference.front().c_str()) + " is not in the release";
    std::set_difference(release.paths.begin(), release.paths.end(), held.begin(), held.end(),
                        std::back_inserter(difference));
    if (!difference.empty())
        return JoinPath(folder, difference.front().c_str()) + " is missing";
    for (const auto& file : release.files) {
        const CString path = JoinPath(folder, file.first.c_str());
        switch (JudgeArrival(path, file.second)) {
        case Arrival::Whole:
            break;
        case Arrival::Missing:
            return path + " cannot be read";
        case Arrival::DiffersInSize:
        case Arrival::Differs:
            return path + " differs from the release";
        }
    }
    return CString();
}

// Fills the new version folder from the source alone: under a staging name
// first, then moved into place; false when anything failed.
bool FillVersionFolder(const CString& source, const CString& versionFolder) {
    const CString staging = versionFolder + ".staging";
    RemovePath(staging);
    if (CopyIntoNewFolder(source, staging) && MoveFileExA(staging, versionFolder, 0))
        return true;
    RemovePath(staging);
    return false;
}

// The manifest of the release as published as id: every file by its name in
// the update folder, with the size and SHA-256 read in the release.
PackageManifest ManifestOf(const Release& release, const CString& id, const CString& product) {
    PackageManifest manifest;
    manifest.versionId = id;
    manifest.files = id + "\\*";
    manifest.product = product;
    for (const auto& file : release.files) {
        ManifestFile entry;
        entry.size = file.second.size;
        entry.sha256 = file.second.sha256;
        manifest.Add(id + "\\" + file.first.c_str(), entry);
    }
    return manifest;
}

// The update folder's settings, naming version folder id as the package:
// written in one step, so a launcher reads the old package or the new one.
bool WritePackageSettings(const CString& update, const CString& id) {
    return ReplaceFileInOneStep(PackageSettingsPath(update),
                                FormatPackageSettings(id, id + "\\*", ""));
}

// Only version folders this tool made go, and never the one just published:
// the last keep ids of the history stay, the others are removed.
void KeepLastVersions(const CString& update, const CString& id, int keep,
                      std::vector<std::string>& kept, std::vector<std::string>& removed) {
    std::vector<std::string> history = ReadHistory(update);
    history.erase(std::remove(history.begin(), history.end(), id.GetString()), history.end());
    history.push_back(id.GetString());
    while (static_cast<int>(history.size()) > keep) {
        RemovePath(update + history.front().c_str());
        removed.push_back(history.front());
        history.erase(history.begin());
    }
    kept = history;
    std::string historyText;
    for (const std::string& version : history)
        historyText += version + "\r\n";
    ReplaceFileInOneStep(update + kHistoryName, historyText.c_str());
}

// What publish did, or the failure that stopped it.
struct Published {
    Failure failure;
    CString update;
    CString id;
    bool already = false; // the update folder held the package already
    std::vector<std::string> kept;
    std::vector<std::string> removed;
    std::vector<Finding> findings; // of the published package
    int lintErrors = 0;
};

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

// Puts the release in place as id: its version folder, checked to hold
// exactly the release; its signature; and only then the settings that name
// it. A version folder that differs is left alone, and nothing changes.
Failure PlaceVersion(const CString& source, const CString& update, const CString& id,
                     const Release& release, const PublishArguments& arguments,
                     const Bytes& privateKey, bool& already) {
    const CString versionFolder = update + id;
    const bool made = GetFileAttributesA(versionFolder) == INVALID_FILE_ATTRIBUTES;
    if (made && !FillVersionFolder(source, versionFolder))
        return {1, "copying " + source + " into " + versionFolder + " failed"};
    const CString difference = DifferenceFromRelease(versionFolder, release);
    if (!difference.IsEmpty()) {
        // The folder made here was changed during the copy, or the copy did
        // not bring the release whole; nothing names it yet.
        if (made)
            RemovePath(versionFolder);
        return {1, difference + (made ? " after the copy; nothing was published"
                                      : "; it was left alone and nothing was published")};
    }
    already = !made && ReadPackageVersionId(update) == id;
    // Signed before the settings name the package: a launcher never sees
    // the new package without its signature.
    const CString product = arguments.product ? arguments.product->c_str() : "";
    if (!privateKey.empty() &&
        !SignPublishedPackage(update, ManifestOf(release, id, product), privateKey))
        return {1, "signing " + versionFolder + " failed"};
    if (!already && !WritePackageSettings(update, id))
        return {1, "writing " + update + kSettingsFileName + " failed"};
    return {};
}

Published Publish(const PublishArguments& arguments) {
    Published published;
    const CString source = FullFolder(arguments.sourceFolder.c_str());
    const CString update = FullFolder(arguments.updateFolder.c_str());
    published.update = update;
    if (!IsFolder(source)) {
        published.failure = {2, source + " is no folder"};
        return published;
    }
    if (arguments.keyFile) {
        published.failure = KeyFilePlace(arguments.keyFile->c_str(), source, update);
        if (published.failure.code != 0)
            return published;
    }
    Bytes privateKey;
    if (arguments.keyFile && !ReadKeyFile(arguments.keyFile->c_str(), privateKey)) {
        published.failure = {2, CString(arguments.keyFile->c_str()) + " is no key file of keygen"};
        return published;
    }
    if (arguments.verid && !UsableId(arguments.verid->c_str())) {
        published.failure = {2, "\"" + CString(arguments.verid->c_str()) +
                                    "\" cannot be a version id"};
        return published;
    }
    Release release;
    if (arguments.verid)
        published.id = arguments.verid->c_str();
    if (!ReadRelease(source, release) || (!arguments.verid && !ContentId(release, published.id))) {
        published.failure = {1, "cannot read " + source};
        return published;
    }
    CreateDirectoryA(update, nullptr);
    published.failure = PlaceVersion(source, update, published.id, release, arguments, privateKey,
                                     published.already);
    if (published.failure.code != 0)
        return published;
    KeepLastVersions(update, published.id, arguments.keep, published.kept, published.removed);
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
    json["published"] = !published.already;
    json["kept"] = IdsJson(published.kept);
    json["removed"] = IdsJson(published.removed);
    json["lintErrors"] = published.lintErrors;
    return json;
}

} // namespace

int RunPublish(const PublishArguments& arguments) {
    const Published published = Publish(arguments);
    if (published.failure.code != 0)
        return PrintFailure("publish", published.failure);
    if (arguments.json)
        PrintJson(JsonOf(published));
    else
        PrintText(published);
    return published.lintErrors > 0 ? 1 : 0;
}
