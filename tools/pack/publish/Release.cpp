/*
 * Compares a version folder with a release by merging two sorted path lists, then judging the
 * content of files found in both. The release's contents must be filled in first, either by
 * ReadReleaseFiles from a source folder or, as a signed rollback does, from a manifest's sizes and
 * hashes. The resulting differences become message lines or JSON.
 */
#include "tools/pack/publish/Release.h"

#include "system/PathStrings.h"
#include "tools/pack/base/Package.h"
#include "system/RemovePath.h"
#include "tools/pack/record/VersionMark.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

// Stops at the first file that fails, leaving release.files partly filled.
CString ReadReleaseFiles(const CString& source, Release& release) {
    for (const std::string& path : release.paths) {
        if (path.back() == '\\')
            continue;
        if (!ReadFileContent(source + path.c_str(), release.files[path]))
            return "reading " + source + path.c_str() + " failed: " + SystemReason(GetLastError());
    }
    return CString();
}

std::vector<Difference> DifferencesFromRelease(const CString& folder, const Release& release,
                                               CString& problem) {
    std::vector<Difference> differences;
    const DWORD attributes = GetFileAttributesA(folder);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it needs its own test.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        problem = folder + " is no folder";
        return differences;
    }
    if (IsLink(attributes)) {
        problem = folder + " is a link";
        return differences;
    }
    std::vector<std::string> held = ListTree(AddTrailingBackslash(folder));
    // Publish's mark is no file of the package: launchers never deliver it.
    held.erase(std::remove_if(held.begin(), held.end(), IsPublishedMark), held.end());
    std::vector<std::string> paths;
    // Both lists must be in the same byte order, for this merge and the searches below. Held "a",
    // "b\" and released "a", "c" give "a", "b\", "c": "b\" is extra, "c" missing.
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
            // Folders match by name alone. at() throws for a released file without an entry in
            // release.files.
            switch (JudgeArrival(JoinPath(folder, path.c_str()), release.files.at(path))) {
            case Arrival::Whole:
                break;
            // ListTree did list this path, so it is reported as unreadable, not missing.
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

CString DifferenceLines(const std::vector<Difference>& differences) {
    CString lines;
    for (const Difference& difference : differences) {
        char what[16];
        // Pads to the longest word, "unreadable" (10 characters), so the paths line up.
        std::snprintf(what, sizeof(what), "%-10s", difference.what);
        // The leading line break lets the result be appended straight to a message; rollback's
        // JSON cuts its error there.
        lines += CString("\n  ") + what + " " + difference.path.c_str();
    }
    return lines;
}

Json DifferencesJson(const std::vector<Difference>& differences) {
    // An explicit array, so that no differences give [] and not null.
    Json json = Json::array();
    for (const Difference& difference : differences)
        json.push_back({{"path", Utf8(difference.path.c_str())}, {"what", difference.what}});
    return json;
}
