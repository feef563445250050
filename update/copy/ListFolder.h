#pragma once
// The copy engine's folder listing: what a search pattern finds, files and
// folders apart.

#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "system/FileState.h"

#include <vector>

// Lists the entries that pattern matches: bare names of files and of folders
// ("." and ".." skipped), in search order. Both lists are emptied first.
// searchFolder receives the absolute folder searched, with a trailing
// backslash, once anything is found. Returns the number of names listed.
// fileStates (when set) gets each file's size and last write time, in the
// order of fileNames.
int ListFolder(const CString& pattern, CString& searchFolder, CStringArray& fileNames,
               CStringArray& folderNames, std::vector<FileState>* fileStates = nullptr);
