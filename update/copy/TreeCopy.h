#pragma once
// The copy engine's tree copy: wildcard matches and whole folder trees, with
// links followed only where they lead no loop.

#include "framework/CString.h"
#include "update/copy/CopyWalk.h"

// Copies the files that pattern matches into targetFolder itself; with
// recurse, matched folders are copied as trees into targetFolder.
void CopyMatchingFiles(const CString& pattern, const CString& targetFolder, bool recurse,
                       CopyWalk& walk);

// Copies sourceFolder with everything below it into targetFolder joined with
// the last component of sourceFolder.
void CopyFolderTree(const CString& sourceFolder, const CString& targetFolder, CopyWalk& walk);
