#pragma once
// A package as the launcher sees it, in one place for the launcher and every
// publishers' command: its settings read once, its lists split, whether a
// run happens, and the walk a run makes of it.

#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "settings/PackageSettings.h"
#include "update/copy/CopyReport.h"
#include "update/copy/CopyWalk.h"
#include "update/copy/DiskActions.h"

struct Package {
    CString updatePath; // with a trailing backslash, or empty
    PackageSettings settings;
    CStringArray files; // the entries the run takes
    CStringArray dirs;
    // A package read from a web server: updatePath is then a folder of the
    // launcher's own that only names its files, the walk lists them from
    // listing (its index), and with a key installed the signature file is
    // the one read once from the server (signatureFile).
    bool remote = false;
    const FolderListing* listing = nullptr;
    bool signatureRead = false;
    CString signatureFile;
};

Package ReadPackage(const CString& updatePath);

// Whether a launcher whose installed id is installedId runs an update, and why.
enum class UpdateDecision {
    NoSettings,  // the package settings file cannot be found
    NoVersionId, // the package id reads as the missing marker
    SameVersion, // the ids are equal
    Runs,        // the ids differ: an older or merely different id updates as a newer one
};
UpdateDecision DecideUpdate(const Package& package, const CString& installedId);
// "runs: the ids differ", "does not run: ..."
const char* DescribeDecision(UpdateDecision decision);

// The "files" entries: matching files into target itself, matching folders as trees.
void WalkFileEntries(const Package& package, const CString& target, CopyWalk& walk);
// "dirs" entries (as the run read them) from the package's update path: each
// folder as a tree into target.
void WalkFolderEntries(const Package& package, const CStringArray& dirs, const CString& target,
                       CopyWalk& walk);

// What a run into target would do: the same walk, recorded instead of
// carried out, and the bytes it would copy. The target counts as existing.
struct PackagePlan {
    CopyReport report;
    unsigned long long bytes = 0;
};
// With a verifier, each file counts with the size expected of it, and one
// that already holds its content (judged once, and remembered in judged for
// the run) counts as unchanged. Without one, the files found unchanged by
// their folders' searches are kept in listed (when set) for the run.
PackagePlan PlanPackage(const Package& package, const CString& target,
                        const CopyVerifier* verifier = nullptr, ArrivalMemo* judged = nullptr,
                        ListedUnchanged* listed = nullptr);
