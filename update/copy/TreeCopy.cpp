#include "update/copy/TreeCopy.h"

#include "update/copy/FileCopy.h"

#include "system/FileIdentity.h"
#include "system/PathStrings.h"
#include "system/FileInfo.h"
#include "update/copy/CopyRules.h"

#include <windows.h>

namespace {

// The source folders of one descent, innermost first. A folder's identity is
// asked for only once a link needs comparing with it; most trees hold none.
struct Ancestor {
    CString folder;
    const Ancestor* outer;
    mutable bool identified;
    mutable bool known;
    mutable FileIdentity id;
};

bool IsAncestor(const FileIdentity& id, const Ancestor* chain) {
    for (; chain != nullptr; chain = chain->outer) {
        if (!chain->identified) {
            chain->known = ReadFileIdentity(chain->folder, chain->id);
            chain->identified = true;
        }
        if (chain->known && chain->id == id)
            return true;
    }
    return false;
}

void Record(CopyWalk& walk, CopyStep step, const CString& path,
            SkipReason reason = SkipReason::None, unsigned long error = 0) {
    CopyEvent event;
    event.step = step;
    event.path = path;
    event.reason = reason;
    event.failure = error != 0 ? CopyFailure::System : CopyFailure::None;
    event.error = error;
    walk.report.Add(event);
}

// Makes sure the folder the tree goes into exists; false ends the tree. A
// folder too long to be made is passed over; one that cannot be made keeps
// the package from landing whole.
bool EnterNewFolder(const CString& newFolder, CopyWalk& walk) {
    unsigned long error = 0;
    switch (walk.actions.EnsureFolder(newFolder, error)) {
    case FolderResult::Existed:
        return true;
    case FolderResult::Made:
        Record(walk, CopyStep::FolderMade, newFolder);
        return true;
    case FolderResult::TooLong:
        Record(walk, CopyStep::Skipped, newFolder, SkipReason::PathTooLong);
        return false;
    case FolderResult::NotNeeded:
        Record(walk, CopyStep::Skipped, newFolder, SkipReason::NotSigned);
        return false;
    case FolderResult::Failed:
        break;
    }
    Record(walk, CopyStep::FolderFailed, newFolder, SkipReason::None, error);
    return false;
}

// A search that found nothing at all, not even "." and "..", in a folder
// that exists could not read it (an empty drive root only has no entries).
// A missing folder is no failure: a "dirs" entry may name a folder the
// package lacks.
bool SearchFailed(unsigned long error) {
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES;
}

// Pre-order descent: the folder is made, its files are copied, then each
// sub-folder's whole tree in turn. A sub-folder that is one of the folders
// being copied already (a link back up) is passed over, so link loops end.
void CopyTree(const CString& sourceFolder, const CString& targetFolder, const Ancestor* ancestors,
              CopyWalk& walk) {
    const CString component = LastPathComponent(sourceFolder);
    // ".." would name the target's parent: nothing is copied outside the target.
    if (LeavesFolder(component)) {
        Record(walk, CopyStep::Skipped, sourceFolder, SkipReason::ParentStep);
        return;
    }
    const CString newFolder = JoinPath(targetFolder, component);
    // The launcher's own folders (its stage) come from no package.
    if (IsLauncherOwnName(component)) {
        Record(walk, CopyStep::Skipped, newFolder, SkipReason::OwnName);
        return;
    }
    if (!EnterNewFolder(newFolder, walk))
        return;

    const CString pattern = JoinPath(sourceFolder, "*.*");
    if (!FullPathFits(pattern, kMaxPathBytes)) {
        Record(walk, CopyStep::Skipped, sourceFolder, SkipReason::PathTooLong);
        return;
    }
    CString searchFolder;
    CStringArray fileNames;
    CStringArray folderNames;
    std::vector<FileState> fileStates;
    unsigned long error = 0;
    if (walk.listing.List(pattern, searchFolder, fileNames, folderNames, error, &fileStates) == 0) {
        if (searchFolder.IsEmpty() && SearchFailed(error) && walk.listing.IsFolder(sourceFolder))
            Record(walk, CopyStep::ListFailed, sourceFolder, SkipReason::None, error);
        return;
    }
    CopyListedFiles(searchFolder, fileNames, newFolder, walk, &fileStates);

    const Ancestor self = {searchFolder, ancestors, false, false, {}};
    for (int i = 0; i < folderNames.GetSize(); ++i) {
        const CString subFolder = JoinPath(searchFolder, folderNames[i]);
        FileIdentity id;
        if (walk.listing.IsLink(subFolder) && ReadFileIdentity(subFolder, id) &&
            IsAncestor(id, &self)) {
            Record(walk, CopyStep::Skipped, subFolder, SkipReason::LinkToAncestor);
            continue;
        }
        CopyTree(subFolder, newFolder, &self, walk);
    }
}

} // namespace

// A pattern that matches nothing is no failure: it copies nothing.
void CopyMatchingFiles(const CString& pattern, const CString& targetFolder, bool recurse,
                       CopyWalk& walk) {
    CString searchFolder;
    CStringArray fileNames;
    CStringArray folderNames;
    std::vector<FileState> fileStates;
    unsigned long error = 0;
    if (walk.listing.List(pattern, searchFolder, fileNames, folderNames, error, &fileStates) == 0)
        return;
    CopyListedFiles(searchFolder, fileNames, targetFolder, walk, &fileStates);
    if (!recurse)
        return;
    for (int i = 0; i < folderNames.GetSize(); ++i)
        CopyTree(JoinPath(searchFolder, folderNames[i]), targetFolder, nullptr, walk);
}

void CopyFolderTree(const CString& sourceFolder, const CString& targetFolder, CopyWalk& walk) {
    CopyTree(sourceFolder, targetFolder, nullptr, walk);
}
