#pragma once
// The copy engine of the automated update: folder listing, and the walks that
// copy listed files, wildcard matches and folder trees. The walks decide what
// goes where and what is passed over; the walk's actions carry it out and
// its report records every step.

#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "update/CopyActions.h"

// Lists the entries that pattern matches: bare names of files and of folders
// ("." and ".." skipped), in search order. Both lists are emptied first.
// searchFolder receives the absolute folder searched, with a trailing
// backslash, once anything is found. Returns the number of names listed.
int ListFolder(const CString& pattern, CString& searchFolder, CStringArray& fileNames,
               CStringArray& folderNames);

// Copies each named file from sourceFolder into target, replacing what stands
// there (read-only files included). With exactly one name, target itself is
// tried first as the destination. True when every copy that counts succeeded.
// A failed copy leaves its destination as it was.
bool CopyListedFiles(const CString& sourceFolder, const CStringArray& names, const CString& target,
                     CopyWalk& walk);

// Copies the files that pattern matches into targetFolder itself; with
// recurse, matched folders are copied as trees into targetFolder.
void CopyMatchingFiles(const CString& pattern, const CString& targetFolder, bool recurse,
                       CopyWalk& walk);

// Copies sourceFolder with everything below it into targetFolder joined with
// the last component of sourceFolder.
void CopyFolderTree(const CString& sourceFolder, const CString& targetFolder, CopyWalk& walk);
