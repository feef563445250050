// loader-pack publish SOURCE_FOLDER UPDATE_FOLDER [--verid ID] [--keep N]:
// publishes a package in one step, with no change to the package format. The
// files go into a new version folder UPDATE_FOLDER\<verid>\ first; only then
// is UPDATE_FOLDER\options.ini replaced, at once, by one that names it. A
// launcher that starts meanwhile copies the old package whole or the new one.
#include "tools/pack/Commands.h"

#include "system/ModulePath.h"
#include "system/PathStrings.h"
#include "crypto/Sha256.h"
#include "system/TextFile.h"
#include "settings/PackageSettings.h"
#include "settings/SettingsFile.h"
#include "system/FileInfo.h"
#include "tools/pack/Json.h"
#include "tools/pack/Lint.h"
#include "tools/pack/Package.h"
#include "tools/pack/Signing.h"
#include "update/copy/TreeCopy.h"
#include "update/copy/DiskActions.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

void RemoveFolderTree(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveFolderTree(path);
            else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryA(path.c_str());
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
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

struct Published {
    CString id;
    bool already = false;
    std::vector<std::string> kept;
    std::vector<std::string> removed;
};

} // namespace

const char kPublishUsage[] =
    "usage: loader-pack publish SOURCE_FOLDER UPDATE_FOLDER [--verid ID] "
    "[--keep N] [--key KEYFILE] [--json]\n"
    "Copies SOURCE_FOLDER into UPDATE_FOLDER\\<ID>\\, then replaces\n"
    "UPDATE_FOLDER\\options.ini in one step with verid=<ID>, files=<ID>\\*\n"
    "and an empty dirs. ID defaults to a hash of the content, so the same\n"
    "content publishes once. Version folders older than the last N (default\n"
    "2) are removed. The published package is linted; exit code 1 when\n"
    "publishing failed or the lint found errors. With --key, a signature file\n"
    "package.sig beside options.ini covers the id, the lists and every file, for\n"
    "launchers that hold the key's public half (see keygen).\n";

int RunPublish(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, "--verid --keep --key");
    const int keep = arguments.keep != nullptr ? std::atoi(arguments.keep) : 2;
    int code = 0;
    if (ShowUsage(arguments, 2, kPublishUsage, code))
        return code;
    if (keep < 1) {
        std::fputs(kPublishUsage, stderr);
        return 2;
    }
    const CString source = FullFolder(arguments.positional[0]);
    const CString update = FullFolder(arguments.positional[1]);
    if (!IsFolder(source)) {
        std::fprintf(stderr, "loader-pack publish: %s is no folder\n", source.GetString());
        return 2;
    }
    Published published;
    if (arguments.verid != nullptr) {
        published.id = arguments.verid;
    } else if (!ContentId(source, published.id)) {
        std::fprintf(stderr, "loader-pack publish: cannot read %s\n", source.GetString());
        return 1;
    }
    if (!UsableId(published.id)) {
        std::fprintf(stderr, "loader-pack publish: \"%s\" cannot be a version id\n",
                     published.id.GetString());
        return 2;
    }
    Bytes privateKey;
    if (arguments.key != nullptr && !ReadKeyFile(arguments.key, privateKey)) {
        std::fprintf(stderr, "loader-pack publish: %s is no key file of keygen\n", arguments.key);
        return 2;
    }
    CreateDirectoryA(update, nullptr);
    const CString versionFolder = update + published.id;
    published.already =
        IsFolder(versionFolder) && ReadPackageVersionId(update) == published.id &&
        (privateKey.empty() ||
         SignPublishedPackage(update, published.id, published.id + "\\*", "", privateKey));
    if (!published.already) {
        if (!IsFolder(versionFolder)) {
            const CString staging = versionFolder + ".staging";
            RemoveFolderTree(staging.GetString());
            if (!CopyIntoNewFolder(source, staging) || !MoveFileExA(staging, versionFolder, 0)) {
                RemoveFolderTree(staging.GetString());
                std::fprintf(stderr, "loader-pack publish: copying %s into %s failed\n",
                             source.GetString(), versionFolder.GetString());
                return 1;
            }
        }
        // Signed before the settings name the package: a launcher never sees
        // the new package without its signature.
        if (!privateKey.empty() &&
            !SignPublishedPackage(update, published.id, published.id + "\\*", "", privateKey)) {
            std::fprintf(stderr, "loader-pack publish: signing %s failed\n",
                         versionFolder.GetString());
            return 1;
        }
        const CString settings = FormatPackageSettings(published.id, published.id + "\\*", "");
        if (!ReplaceFileInOneStep(PackageSettingsPath(update), settings)) {
            std::fprintf(stderr, "loader-pack publish: writing %s%s failed\n", update.GetString(),
                         kSettingsFileName);
            return 1;
        }
    }

    // Only version folders this tool made go, and never the one just published.
    std::vector<std::string> history = ReadHistory(update + kHistoryName);
    history.erase(std::remove(history.begin(), history.end(), published.id.GetString()),
                  history.end());
    history.push_back(published.id.GetString());
    while (static_cast<int>(history.size()) > keep) {
        RemoveFolderTree((update + history.front().c_str()).GetString());
        published.removed.push_back(history.front());
        history.erase(history.begin());
    }
    published.kept = history;
    std::string historyText;
    for (const std::string& id : history)
        historyText += id + "\r\n";
    ReplaceFileInOneStep(update + kHistoryName, historyText.c_str());

    const std::vector<Finding> findings =
        LintPackage(update, "C:\\Program Files\\" + LastPathComponent(update));
    int errors = 0;
    for (const Finding& finding : findings)
        errors += finding.severity == Severity::Error ? 1 : 0;

    if (arguments.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("updateFolder");
        json.String(update);
        json.Key("verid");
        json.String(published.id);
        json.Key("published");
        json.Bool(!published.already);
        json.Key("kept");
        json.BeginArray();
        for (const std::string& id : published.kept)
            json.String(id.c_str());
        json.EndArray();
        json.Key("removed");
        json.BeginArray();
        for (const std::string& id : published.removed)
            json.String(id.c_str());
        json.EndArray();
        json.Key("lintErrors");
        json.Number(errors);
        json.EndObject();
        std::printf("%s\n", json.Text().c_str());
    } else {
        if (published.already)
            std::printf("%s is published in %s already: nothing changed\n",
                        published.id.GetString(), update.GetString());
        else
            std::printf("published %s into %s%s\\\n", published.id.GetString(), update.GetString(),
                        published.id.GetString());
        std::string kept;
        for (const std::string& id : published.kept)
            kept += " " + id;
        std::printf("version folders kept:%s\n", kept.c_str());
        for (const std::string& id : published.removed)
            std::printf("version folder removed: %s\n", id.c_str());
        for (const Finding& finding : findings)
            if (finding.severity != Severity::Note)
                std::printf("%-8s %s: %s; the launcher %s\n", SeverityName(finding.severity),
                            finding.subject.GetString(), finding.problem.GetString(),
                            finding.consequence.GetString());
    }
    return errors > 0 ? 1 : 0;
}
