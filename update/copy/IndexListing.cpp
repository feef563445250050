/*
 * Answers folder searches from maps in memory instead of a disk. Add enters each name under its
 * parent folder's folded path and climbs to the root, so parents need not be added first. List and
 * IsFolder turn a full path into the same kind of key through FolderKey.
 */
#include "update/copy/IndexListing.h"

#include "system/PathStrings.h"
#include "update/copy/NameMatch.h"

#include <algorithm>

// For "a\b\c.txt" this enters c.txt under "a\b", then folder b under "a", then folder a under "",
// where the empty parent ends the climb.
void IndexListing::Add(const CString& relative, bool folder) {
    CString parent;
    CString name = relative;
    SplitPath(relative, parent, name);
    if (name.IsEmpty())
        return;
    const std::string parentKey = FoldedPath(WithoutTrailingBackslash(parent)).GetString();
    Entry& entry = m_folders[parentKey][FoldedPath(name).GetString()];
    entry.name = name;
    // Names that fold alike share an entry: the latest spelling wins, but a folder never turns
    // back into a file.
    entry.folder = entry.folder || folder;
    // Creates the folder's own, perhaps empty, map, without which IsFolder would deny an empty
    // folder.
    if (folder)
        m_folders[FoldedPath(relative).GetString()];
    if (!parent.IsEmpty())
        Add(WithoutTrailingBackslash(parent), true);
}

void IndexListing::AddFile(const CString& relative) {
    Add(relative, false);
}

void IndexListing::AddFolder(const CString& relative) {
    Add(relative, true);
}

bool IndexListing::FolderKey(const CString& path, std::string& key) const {
    const CString bare = WithoutTrailingBackslash(path);
    if (SamePath(bare, WithoutTrailingBackslash(m_root))) {
        key.clear();
        return true;
    }
    CString relative;
    if (!RelativePath(bare, m_root, relative))
        return false;
    key = FoldedPath(relative).GetString();
    return true;
}

int IndexListing::List(const CString& pattern, CString& searchFolder, CStringArray& fileNames,
                       CStringArray& folderNames, unsigned long& error,
                       std::vector<FileState>* fileStates) const {
    fileNames.RemoveAll();
    folderNames.RemoveAll();
    if (fileStates != nullptr)
        fileStates->clear();
    error = 0;
    CString folder;
    CString wanted = pattern;
    SplitPath(pattern, folder, wanted);
    std::string key;
    if (wanted.IsEmpty() || !FolderKey(folder, key))
        return 0;
    const auto found = m_folders.find(key);
    if (found == m_folders.end())
        return 0;
    // Set once the folder is known, even if no name matches; for an unknown folder it keeps the
    // caller's value.
    searchFolder = AddTrailingBackslash(folder);
    std::vector<const Entry*> matched;
    for (const auto& entry : found->second)
        if (MatchesSearchPattern(wanted, entry.second.name))
            matched.push_back(&entry.second);
    // The map yields names in folded order, which need not be the order ListedBefore defines.
    std::sort(matched.begin(), matched.end(), [](const Entry* left, const Entry* right) {
        return ListedBefore(left->name, right->name);
    });
    for (const Entry* entry : matched)
        (entry->folder ? folderNames : fileNames).Add(entry->name);
    return static_cast<int>(matched.size());
}

bool IndexListing::IsFolder(const CString& path) const {
    std::string key;
    return FolderKey(path, key) && m_folders.count(key) != 0;
}
