#pragma once
// The walk of a package's two lists: every entry is recorded, then its source
// (the update path followed directly by the entry) is copied into target.

#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "update/copy/CopyWalk.h"

// "files" entries: matching files into target itself, matching folders as trees.
void CopyFileEntries(const CStringArray& entries, const CString& updatePath, const CString& target,
                     CopyWalk& walk);
// "dirs" entries: each folder as a tree into target.
void CopyFolderEntries(const CStringArray& entries, const CString& updatePath,
                       const CString& target, CopyWalk& walk);
