/*
 * Looks at a package and an install together, without copying anything into the install. LookAt is
 * the centre: it reads the installed settings, finds the package in a folder, at a web address or
 * among the installed sources, and plans the walk if there is something to walk. The other
 * functions shape paths for the command line and output, list a tree, or probe whether a folder
 * can be written to.
 */
#include "tools/pack/base/Package.h"

#include "framework/FileFind.h"
#include "system/FileInfo.h"
#include "system/PathStrings.h"
#include "update/copy/CopyRules.h"
#include "update/run/SourceChoice.h"
#include "web/WebAddress.h"

#include <windows.h>

#include <algorithm>

const char kHistoryName[] = "loader-pack.history";

CString FullFolder(const char* path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    // On success the length leaves out the terminator; a result of MAX_PATH or more is the size a
    // larger buffer would need, and full is not usable. The path then stays as it was typed.
    if (length == 0 || length >= MAX_PATH)
        return AddTrailingBackslash(path);
    return AddTrailingBackslash(full);
}

CString MissingFolder(const char* name, const CString& folder) {
    return IsFolder(folder) ? CString() : CString(name) + " " + folder + ": no such folder";
}

CString Shown(const CString& path, const CString& installFolder) {
    CString relative;
    return RelativePath(path, installFolder, relative) ? relative : path;
}

namespace {

void AddTree(const CString& root, const CString& relative, std::vector<std::string>& paths) {
    CFileFind find;
    BOOL more = find.FindFile(root + relative + "*");
    while (more) {
        // FindNextFile has to come before the entry's name can be asked for, and its result tells
        // whether another follows, so the last entry is still handled after more turns false.
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        if (name == "." || name == "..")
            continue;
        if (find.IsDirectory()) {
            paths.push_back((relative + name + "\\").GetString());
            AddTree(root, relative + name + "\\", paths);
        } else {
            paths.push_back((relative + name).GetString());
        }
    }
}

} // namespace

std::vector<std::string> ListTree(const CString& root, const CString& relative) {
    std::vector<std::string> paths;
    AddTree(root, relative, paths);
    // Sorted by bytes, "bin.txt" comes before "bin\", as "." is 0x2E and the backslash 0x5C; a
    // folder comes before what it holds.
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool ReadWebSettings(WebRead& web, const CString& address, unsigned long boundMs, Package& package,
                     CString& why) {
    // The reader keeps its files in web.folder, which WebRead declares first and so destroys after
    // the reader.
    web.web.reset(new CWebPackage(web.folder.Path(), address, boundMs));
    return web.web->ReadSettings(package, why);
}

PackageAtInstall LookAt(const CString& install, const CString* updatePath) {
    PackageAtInstall look;
    look.install = install;
    // Read before any package, because the time limit, the sources and the key used below come
    // from here.
    look.installed = ReadInstalledSettings(InstalledSettingsPath(install));
    look.installedId = look.installed.versionId;
    const InstalledSettings& installed = look.installed;
    std::shared_ptr<WebRead> web(new WebRead);
    if (updatePath != nullptr && LooksLikeWebAddress(*updatePath)) {
        CString why;
        look.source = *updatePath;
        if (!ReadWebSettings(*web, *updatePath, installed.webTimeoutSeconds * 1000, look.package,
                             why))
            look.unreachable = *updatePath + ": " + why;
    } else if (updatePath != nullptr) {
        look.package = ReadPackage(*updatePath);
    } else {
        ChosenSource chosen = ChooseSource(web->folder.Path(), installed);
        look.package = chosen.package;
        // Moved before the test below, which asks web->web whether the chosen source was a web
        // server.
        web->web = std::move(chosen.web);
        if (installed.sources.size() > 1 || web->web)
            look.source = chosen.source;
        if (!chosen.answered)
            look.unreachable = "no update source answered: " + chosen.why;
    }
    // A reader exists even when its settings could not be read, so both are tested. Storing web in
    // look keeps the temporary folder alive for as long as the look needs it; otherwise it goes
    // when this function returns.
    if (web->web && look.package.settings.found) {
        ReadWebListing(*web, look.package, installed);
        look.web = web;
    }
    // Without an update path the package settings "found" are wherever the
    // platform looks for a bare name: no package to walk. A web package
    // without its listing has nothing to walk either.
    look.walked = look.package.settings.found && !look.package.updatePath.IsEmpty() &&
                  (!look.web || look.web->problem.IsEmpty());
    if (look.walked)
        look.plan = PlanPackage(look.package, look.install,
                                look.web ? &look.web->web->IndexedFiles() : nullptr);
    return look;
}

bool CanWriteIn(const CString& folder, unsigned long& error) {
    // A name another program holds is tried past, a few times.
    const DWORD process = GetCurrentProcessId();
    for (DWORD attempt = 0; attempt < 16; ++attempt) {
        // With process id 4000 the numbers tried are 4000 to 4015. CREATE_NEW fails on a name that
        // exists, so no existing file is overwritten.
        const CString name = JoinPath(folder, CopyTempNameFor(process + attempt));
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        error = GetLastError();
        // Only a taken name is worth another try; other errors end the probe with their code.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}
