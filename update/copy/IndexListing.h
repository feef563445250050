#pragma once
// A package's folders as its index lists them, for the walk over a web
// server, which has no folder search: every file by its path below the
// update folder, every folder named or holding a file. The names are found
// as the platform's search finds them and in the order a local NTFS volume
// lists them (update/copy/NameMatch). Nothing here touches the file system.

#include "update/copy/FolderListing.h"

#include <map>
#include <string>
#include <vector>

class IndexListing : public FolderListing {
public:
    // root: the folder the walk names the package's files below (with a
    // trailing backslash); it is never read.
    explicit IndexListing(const CString& root) : m_root(root) {}

    // A file or folder of the package by its path below the update folder,
    // "\" between the steps. The folders above it are added with it.
    void AddFile(const CString& relative);
    void AddFolder(const CString& relative);

    // Knows no file's time: fileStates is left empty.
    int List(const CString& pattern, CString& searchFolder, CStringArray& fileNames,
             CStringArray& folderNames, unsigned long& error,
             std::vector<FileState>* fileStates) const override;
    bool IsFolder(const CString& path) const override;
    bool IsLink(const CString&) const override { return false; }

private:
    struct Entry {
        CString name;
        bool folder = false;
    };
    // The folder's folded path below the root ("" for the root), or false
    // when path does not lie in the root.
    bool FolderKey(const CString& path, std::string& key) const;
    void Add(const CString& relative, bool folder);

    CString m_root;
    // Each folder's entries by folded name, the root's under "".
    std::map<std::string, std::map<std::string, Entry>> m_folders;
};
