#pragma once
// A release as the publishers' tool reads it, once, and how a version folder
// on the share differs from it: publish checks the folder it fills or finds,
// a signed rollback the kept folder against what was signed.

#include "framework/CString.h"
#include "tools/pack/base/Output.h"
#include "update/copy/FileArrival.h"

#include <map>
#include <string>
#include <vector>

// Every file and folder of a release by relative path (as ListTree gives
// them: a folder's ends in a backslash, in byte order), and each file's content.
struct Release {
    std::vector<std::string> paths;
    std::map<std::string, FileContent> files;
};

// Each file's content read below source, once release.paths is listed;
// empty, or what failed.
CString ReadReleaseFiles(const CString& source, Release& release);

// One way a version folder differs from the release: a path it holds that
// the release does not ("extra"), one it lacks ("missing"), a file of
// another content ("differs") or one that cannot be read ("unreadable").
struct Difference {
    std::string path; // relative, a folder's with a trailing backslash
    const char* what;
};

// Every difference between folder and the release, in path order; none when
// it holds exactly the release (and at most publish's mark, which no
// launcher delivers). What keeps the comparison from being made
// at all (no folder, a link in its place, which is never the release) goes
// to problem.
std::vector<Difference> DifferencesFromRelease(const CString& folder, const Release& release,
                                               CString& problem);

// The differences as lines below a message, one for each.
CString DifferenceLines(const std::vector<Difference>& differences);
// The differences as JSON: each "path" and "what".
Json DifferencesJson(const std::vector<Difference>& differences);
