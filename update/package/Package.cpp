/*
 * Reads a package, decides whether an update is due, and walks its two lists. WalkFileEntries and
 * WalkFolderEntries record each entry and hand its source to the tree copy, and the actions in the
 * given CopyWalk determine what a step does. PlanPackage sends PlanActions through these same
 * walks, files before folders, so a change to them changes plans as well as runs.
 */
#include "update/package/Package.h"

#include "settings/SettingsFile.h"
#include "update/copy/PlanActions.h"
#include "update/copy/TreeCopy.h"
#include "update/package/UpdateList.h"

namespace {

void RecordEntry(CopyReport& report, const char* list, const CString& entry) {
    CopyEvent event;
    event.step = CopyStep::Entry;
    event.list = list;
    event.path = entry;
    report.Add(event);
}

// The walk over the package's own listing.
CopyWalk WalkOf(const Package& package, const CopyWalk& walk) {
    // Keeps the caller's actions, report and kept file and exchanges only the listing, when the
    // package brings its own.
    return CopyWalk(walk.actions, walk.report, walk.keptFile,
                    package.listing != nullptr ? *package.listing : walk.listing);
}

} // namespace

Package ReadPackage(const CString& updatePath) {
    Package package;
    package.updatePath = updatePath;
    package.settings = ReadPackageSettings(updatePath);
    package.files = SplitFileList(package.settings.files);
    package.dirs = SplitFolderList(package.settings.dirs);
    // The remote and signature fields still have their defaults here, so the package counts as a
    // local one unless the caller sets them.
    return package;
}

UpdateDecision DecideUpdate(const Package& package, const CString& installedId) {
    if (!package.settings.found)
        return UpdateDecision::NoSettings;
    // Tested before equality, so that an installed id that also reads as the missing marker gives
    // NoVersionId and not SameVersion.
    if (package.settings.versionId == kNoValue)
        return UpdateDecision::NoVersionId;
    if (package.settings.versionId == installedId)
        return UpdateDecision::SameVersion;
    return UpdateDecision::Runs;
}

const char* DescribeDecision(UpdateDecision decision) {
    switch (decision) {
    case UpdateDecision::NoSettings:
        return "does not run: the package has no options.ini";
    case UpdateDecision::NoVersionId:
        return "does not run: the package id reads as none";
    case UpdateDecision::SameVersion:
        return "does not run: the ids are equal";
    case UpdateDecision::Runs:
        return "runs: the ids differ";
    }
    return "?";
}

// Every entry is recorded, then its source (the update path followed directly
// by the entry) is copied into target.
void WalkFileEntries(const Package& package, const CString& target, CopyWalk& outer) {
    CopyWalk walk = WalkOf(package, outer);
    for (int i = 0; i < package.files.GetSize(); ++i) {
        RecordEntry(walk.report, "files", package.files[i]);
        // No separator is added, so updatePath must end with its own: "P:\pkg\" and "*.dll" give
        // "P:\pkg\*.dll".
        CopyMatchingFiles(package.updatePath + package.files[i], target, true, walk);
    }
}

void WalkFolderEntries(const Package& package, const CStringArray& dirs, const CString& target,
                       CopyWalk& outer) {
    CopyWalk walk = WalkOf(package, outer);
    for (int i = 0; i < dirs.GetSize(); ++i) {
        RecordEntry(walk.report, "dirs", dirs[i]);
        // Only the last component of an entry is kept in the target: "docs\en" arrives there as
        // "en".
        CopyFolderTree(package.updatePath + dirs[i], target, walk);
    }
}

PackagePlan PlanPackage(const Package& package, const CString& target, const CopyVerifier* verifier,
                        ArrivalMemo* judged, ListedUnchanged* listed) {
    PackagePlan plan;
    // A remote package is planned with unchanged files skipped, even when its settings leave that
    // off.
    const bool skipUnchanged = package.settings.skipUnchanged || package.remote;
    if (judged != nullptr && skipUnchanged && verifier != nullptr) {
        // A first walk gathers every installed file to judge; they are judged
        // all at once, and the plan's walk then finds them judged.
        judged->StartGathering();
        PlanActions gathering(skipUnchanged, verifier, judged);
        gathering.AssumeFolder(target);
        // The events of the first walk are thrown away; in plan.report they would count every
        // entry and step twice.
        CopyReport unused;
        CopyWalk walk{gathering, unused};
        WalkFileEntries(package, target, walk);
        WalkFolderEntries(package, package.dirs, target, walk);
        // Has to stand between the two passes: after both lists were walked, so that nothing is
        // left ungathered, and before the plan asks for the judgements.
        judged->JudgeGathered();
    }
    PlanActions actions(skipUnchanged, verifier, judged, listed);
    actions.AssumeFolder(target);
    CopyWalk walk{actions, plan.report};
    WalkFileEntries(package, target, walk);
    WalkFolderEntries(package, package.dirs, target, walk);
    // Read only after both walks, because the bytes add up while they run.
    plan.bytes = actions.Bytes();
    return plan;
}
