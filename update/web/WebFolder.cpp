/*
 * Creates, checks and empties the launcher's working folder for web reads. Both functions that
 * touch the disk look at the attributes first and treat a plain file or a reparse point by that
 * name as foreign: it is removed, not entered. The folder itself goes only once it is empty.
 */
#include "update/web/WebFolder.h"

#include "framework/FileFind.h"
#include "system/PathStrings.h"
#include "system/RemovePath.h"
#include "update/web/PartialDownload.h"

#include <windows.h>

namespace {

constexpr const char kWebFolderName[] = "~ldr.web\\";

} // namespace

CString WebFolderOf(const CString& launcherFolder) {
    return AddTrailingBackslash(launcherFolder) + kWebFolderName;
}

bool MakeOwnFolder(const CString& folder, bool hidden) {
    const CString bare = WithoutTrailingBackslash(folder);
    DWORD attributes = GetFileAttributesA(bare);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)))
        RemovePath(bare);
    // An existing folder is no failure here; the attributes read again below decide, so whatever
    // took the name in between is still turned down.
    if (!CreateDirectoryA(bare, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    if (hidden)
        SetFileAttributesA(bare, FILE_ATTRIBUTE_HIDDEN);
    attributes = GetFileAttributesA(bare);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void DropPartialDownloads(const CString& launcherFolder) {
    const CString folder = WebFolderOf(launcherFolder);
    const CString bare = WithoutTrailingBackslash(folder);
    const DWORD attributes = GetFileAttributesA(bare);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // Only the folder of this launcher's making is searched, never where a
    // link by its name leads.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemovePath(bare);
        return;
    }
    CFileFind finder;
    for (bool more = finder.FindFile(folder + "*.*") != FALSE; more;) {
        // Loads the entry examined below and tells whether another follows, so the last one is
        // still handled.
        more = finder.FindNextFile() != FALSE;
        const CString name = finder.GetFileName();
        if (!finder.IsDirectory() && IsPartialDownloadName(name))
            DeleteFileA(folder + name);
    }
    // An open search would keep the folder from being removed.
    finder.Close();
    RemoveDirectoryA(bare);
}
