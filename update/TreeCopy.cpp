#include "update/CopyEngine.h"

#include "framework/FileFind.h"
#include "framework/Handle.h"
#include "framework/PathStrings.h"
#include "update/CopyPlatform.h"
#include "update/CopyRules.h"

#include <windows.h>

namespace {

// A folder as the file system knows it, whatever path leads to it: links make
// one folder reachable under many paths.
struct FolderId {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};

bool GetFolderId(const CString& path, FolderId& id) {
    const CHandle folder(CreateFileA(path, 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.IsValid())
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(folder.Get(), &information) != FALSE;
    // Some file systems report no index at all; such a folder cannot be told apart.
    if (!known || (information.nFileIndexHigh == 0 && information.nFileIndexLow == 0))
        return false;
    id = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return true;
}

// Only a link can lead back up the tree. The search reports it as a folder
// with the reparse-point attribute.
bool IsLink(const CString& path) {
    CFileFind finder;
    if (!finder.FindFile(path))
        return false;
    finder.FindNextFile();
    return finder.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT) != FALSE;
}

// The source folders of one descent, innermost first. A folder's identity is
// asked for only once a link needs comparing with it; most trees hold none.
struct Ancestor {
    CString folder;
    const Ancestor* outer;
    mutable bool identified;
    mutable bool known;
    mutable FolderId id;
};

bool IsAncestor(const FolderId& id, const Ancestor* chain) {
    for (; chain != nullptr; chain = chain->outer) {
        if (!chain->identified) {
            chain->known = GetFolderId(chain->folder, chain->id);
            chain->identified = true;
        }
        if (chain->known && chain->id.volume == id.volume && chain->id.indexHigh == id.indexHigh &&
            chain->id.indexLow == id.indexLow)
            return true;
    }
    return false;
}

// The folder exists afterwards, found or made. Entering it is the test of
// existence; the current folder is put back at once. When the current folder
// is too long to be saved it is left alone and the attributes decide instead.
bool MakeSureFolderExists(const CString& newFolder) {
    const CString folder = WithoutTrailingBackslash(newFolder);
    char saved[MAX_PATH];
    const DWORD savedLength = GetCurrentDirectoryA(MAX_PATH, saved);
    if (savedLength > 0 && savedLength < MAX_PATH) {
        if (FullPathFits(folder, kMaxCurrentFolderBytes) && SetCurrentDirectoryA(newFolder)) {
            SetCurrentDirectoryA(saved);
            return true;
        }
    } else {
        const DWORD attributes = GetFileAttributesA(newFolder);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return true;
    }
    return FullPathFits(folder, kMaxNewFolderBytes) && CreateDirectoryA(newFolder, nullptr);
}

// Pre-order descent: the folder is made, its files are copied, then each
// sub-folder's whole tree in turn. A sub-folder that is one of the folders
// being copied already (a link back up) is passed over, so link loops end.
void CopyTree(const CString& sourceFolder, const CString& targetFolder, const Ancestor* ancestors) {
    const CString component = LastPathComponent(sourceFolder);
    // ".." would name the target's parent: nothing is copied outside the target.
    if (LeavesFolder(component))
        return;
    const CString newFolder = JoinPath(targetFolder, component);
    if (!MakeSureFolderExists(newFolder))
        return;

    CString searchFolder;
    CStringArray fileNames;
    CStringArray folderNames;
    if (ListFolder(JoinPath(sourceFolder, "*.*"), searchFolder, fileNames, folderNames) == 0)
        return;
    CopyListedFiles(searchFolder, fileNames, newFolder);

    const Ancestor self = {searchFolder, ancestors, false, false, {}};
    for (int i = 0; i < folderNames.GetSize(); ++i) {
        const CString subFolder = JoinPath(searchFolder, folderNames[i]);
        FolderId id;
        if (IsLink(subFolder) && GetFolderId(subFolder, id) && IsAncestor(id, &self))
            continue;
        CopyTree(subFolder, newFolder, &self);
    }
}

} // namespace

void CopyMatchingFiles(const CString& pattern, const CString& targetFolder, bool recurse) {
    CString searchFolder;
    CStringArray fileNames;
    CStringArray folderNames;
    if (ListFolder(pattern, searchFolder, fileNames, folderNames) == 0)
        return;
    CopyListedFiles(searchFolder, fileNames, targetFolder);
    if (!recurse)
        return;
    for (int i = 0; i < folderNames.GetSize(); ++i)
        CopyTree(JoinPath(searchFolder, folderNames[i]), targetFolder, nullptr);
}

void CopyFolderTree(const CString& sourceFolder, const CString& targetFolder) {
    CopyTree(sourceFolder, targetFolder, nullptr);
}
