#pragma once
// A folder's files as one search of it shows them (attributes, size, last
// write time): asked about many files of one folder, it searches the folder
// once instead of asking the file system about each file. A walk judges a
// file unchanged by it, as a copy tool that compares folders does; whatever
// it does not show alike is judged from the files themselves.

#include "framework/CString.h"
#include "framework/FileFind.h"
#include "system/FileInfo.h"

#include <string>
#include <unordered_map>

// The size and last write time of the search's current entry.
FileState ListedState(const CFileFind& finder);

class ListedFiles {
public:
    // What the search of path's folder showed of path: false when it showed
    // no entry by that name, or more than one that fold to it, or when the
    // name is one the platform would read as another (a trailing dot or
    // space). The folder is searched again when another folder is asked.
    bool Find(const CString& path, bool& folder, FileState& state);
    // Whether the search of path's folder read the folder and showed nothing
    // by path's name nor by any name the platform might take it for (a short
    // name holds a tilde).
    bool ShowsMissing(const CString& path);
    // The caller changed path: it is no longer told from the search.
    void Forget(const CString& path);

private:
    struct Entry {
        bool folder = false;
        FileState state;
        bool ambiguous = false;
    };
    void Search(const CString& folder);
    // The entry of path's name in its folder's search (searched when it is
    // not the folder last searched); name gets the folded name.
    const Entry* Look(const CString& path, std::string& name);

    bool m_searched = false;
    bool m_read = false;                              // the search read the folder
    std::string m_folder;                             // folded, with its trailing backslash
    std::unordered_map<std::string, Entry> m_entries; // by folded name
};

// Whether destination is a file with the size and last write time of the file
// source, as the searches of their folders show them (source's as listed,
// when the walk's own search gave it). False says only that they were not
// shown alike.
bool ListedAlike(ListedFiles& sources, ListedFiles& destinations, const CString& source,
                 const CString& destination, const FileState* listed);

// The files that a plan's walk found unchanged by the searches of their
// folders, for the run that follows it to leave alone without searching
// again: what the run itself writes over is no longer among them.
class ListedUnchanged {
public:
    void Add(const CString& source, const CString& destination);
    bool Has(const CString& source, const CString& destination) const;
    void Forget(const CString& destination);

private:
    std::unordered_map<std::string, std::string> m_sources; // folded, by folded destination
};
