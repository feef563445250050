// loader-pack publish SOURCE_FOLDER UPDATE_FOLDER [--verid ID] [--keep N]:
// publishes a package in one step, with no change to the package format. The
// files go into a new version folder UPDATE_FOLDER\<verid>\ first; only then
// is UPDATE_FOLDER\options.ini replaced, at once, by one that names it. A
// launcher that starts meanwhile copies the old package whole or the new one.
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

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kHistoryName[] = "loader-pack.history";

// The id of a package's content: SHA-256 over every relative name and every
// file's content, shortened. The same content gives the same id.
bool ContentId(const CString& folder, CString& id) {
    const std::vector<std::string> paths = ListTree(folder);
    CSha256 hash;
    if (!hash.IsValid())
        return false;
    for (const std::string& path : paths) {
        hash.Update(path.c_str(), path.size() + 1);
        if (path.back() == '\\')
            continue;
        Sha256Digest digest;
        unsigned long long size = 0;
        if (!HashFile(folder + path.c_str(), digest, size))
            return false;
        hash.Update(digest.bytes, sizeof(digest.bytes));
    }
    Sha256Digest digest;
    if (!hash.Finish(digest))
        return false;
    id = HexOf(digest).Left(16);
    return true;
}

// An id the launcher and the file system take as it is: a folder name that
// the "files" list can carry.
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

void RemoveFolderTree(const CString& folder) {
    CFileFind find;
    BOOL more = find.FindFile(folder + "\\*");
    while (more) {
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        if (name == "." || name == "..")
            continue;
        const CString path = folder + "\\" + name;
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        if (find.IsDirectory() && !find.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT))
            RemoveFolderTree(path);
        else if (find.IsDirectory())
            RemoveDirectoryA(path);
        else
            DeleteFileA(path);
    }
    // The search holds the folder open.
    find.Close();
    RemoveDirectoryA(folder);
}

std::vector<std::string> ReadHistory(const CString& path) {
    std::vector<std::string> ids;
    CString text;
    if (!ReadWholeFile(path, 64 * 1024, text))
        return ids;
    int start = 0;
    while (start < text.GetLength()) {
        int end = start;
        while (end < text.GetLength() && text[end] != '\n')
            ++end;
        CString line = text.Mid(start, end - start);
        if (!line.IsEmpty() && line[line.GetLength() - 1] == '\r')
            line = line.Left(line.GetLength() - 1);
        if (!line.IsEmpty())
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

// The update folder's settings, naming version folder id as the package:
// written in one step, so a launcher reads the old package or the new one.
bool WritePackageSettings(const CString& update, const CString& id) {
    return ReplaceFileInOneStep(PackageSettingsPath(update),
                                FormatPackageSettings(id, id + "\\*", ""));
}

// Puts the package of id in place in update: its version folder (copied
// under a staging name first), its signature, and only then the settings
// that name it.
Failure PlaceVersion(const CString& source, const CString& update, const CString& id,
                     const Bytes& privateKey) {
    const CString versionFolder = update + id;
    if (!IsFolder(versionFolder)) {
        const CString staging = versionFolder + ".staging";
        RemoveFolderTree(staging);
        if (!CopyIntoNewFolder(source, staging) || !MoveFileExA(staging, versionFolder, 0)) {
            RemoveFolderTree(staging);
            return {1, "copying " + source + " into " + versionFolder + " failed"};
        }
    }
    // Signed before the settings name the package: a launcher never sees
    // the new package without its signature.
    if (!privateKey.empty() && !SignPublishedPackage(update, id, id + "\\*", "", privateKey))
        return {1, "signing " + versionFolder + " failed"};
    if (!WritePackageSettings(update, id))
        return {1, "writing " + update + kSettingsFileName + " failed"};
    return {};
}

// Only version folders this tool made go, and never the one just published:
// the last keep ids of the history stay, the others are removed.
void KeepLastVersions(const CString& update, const CString& id, int keep,
                      std::vector<std::string>& kept, std::vector<std::string>& removed) {
    std::vector<std::string> history = ReadHistory(update + kHistoryName);
    history.erase(std::remove(history.begin(), history.end(), id.GetString()), history.end());
    history.push_back(id.GetString());
    while (static_cast<int>(history.size()) > keep) {
        RemoveFolderTree(update + history.front().c_str());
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

Published Publish(const PublishArguments& arguments) {
    Published published;
    const CString source = FullFolder(arguments.sourceFolder.c_str());
    const CString update = FullFolder(arguments.updateFolder.c_str());
    published.update = update;
    if (!IsFolder(source)) {
        published.failure = {2, source + " is no folder"};
        return published;
    }
    if (arguments.verid) {
        published.id = arguments.verid->c_str();
    } else if (!ContentId(source, published.id)) {
        published.failure = {1, "cannot read " + source};
        return published;
    }
    if (!UsableId(published.id)) {
        published.failure = {2, "\"" + published.id + "\" cannot be a version id"};
        return published;
    }
    Bytes privateKey;
    if (arguments.keyFile && !ReadKeyFile(arguments.keyFile->c_str(), privateKey)) {
        published.failure = {2, CString(arguments.keyFile->c_str()) + " is no key file of keygen"};
        return published;
    }
    CreateDirectoryA(update, nullptr);
    published.already =
        IsFolder(update + published.id) && ReadPackageVersionId(update) == published.id &&
        (privateKey.empty() ||
         SignPublishedPackage(update, published.id, published.id + "\\*", "", privateKey));
    if (!published.already) {
        published.failure = PlaceVersion(source, update, published.id, privateKey);
        if (published.failure.code != 0)
            return published;
    }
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
