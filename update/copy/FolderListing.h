#pragma once
// Where the walk of a package learns what a folder holds: the disk, through
// the platform's search, or a package's index, from the names it lists. The
// walk's rules (what goes where, what is passed over) are the walk's alone;
// a listing only answers what it is asked.

#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "system/FileState.h"

#include <vector>

class FolderListing {
public:
    virtual ~FolderListing() = default;
    // The entries that pattern (a folder, a backslash and a name or
    // wildcard) matches: bare names of files and of folders ("." and ".."
    // never), in the listing's order; both lists are emptied first.
    // searchFolder gets the absolute folder searched, with a trailing
    // backslash, once the folder is found. Returns the number of names; with
    // none, error gets the system's reason where there is one (0 otherwise).
    // fileStates (when set) gets each file's size and last write time as the
    // search showed them, in the order of fileNames; a listing that knows
    // none leaves it empty.
    virtual int List(const CString& pattern, CString& searchFolder, CStringArray& fileNames,
                     CStringArray& folderNames, unsigned long& error,
                     std::vector<FileState>* fileStates) const = 0;
    virtual bool IsFolder(const CString& path) const = 0;
    // Whether a folder the listing gave is a link, which may lead back up the tree.
    virtual bool IsLink(const CString& folder) const = 0;
};

// The disk's listing, through the platform's folder search.
const FolderListing& DiskListing();
