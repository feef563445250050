#include "update/copy/ListedFiles.h"

#include "framework/FileFind.h"
#include "system/PathStrings.h"

#include <windows.h>

namespace {

// The platform drops a trailing dot or space from a name it opens: the file
// opened is not the entry listed under that name.
bool ReadAsAnotherName(const CString& name) {
    if (name.IsEmpty())
        return true;
    const char last = name[name.GetLength() - 1];
    return last == '.' || last == ' ';
}

} // namespace

FileState ListedState(const CFileFind& finder) {
    FileState state;
    state.size = finder.GetLength();
    FILETIME written{};
    finder.GetLastWriteTime(&written);
    state.written =
        (static_cast<unsigned long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    return state;
}

// A folder that cannot be searched shows nothing: every file of it is then
// asked about on its own.
void ListedFiles::Search(const CString& folder) {
    m_searched = true;
    m_folder = FoldedPath(folder).GetString();
    m_entries.clear();
    CFileFind finder;
    for (bool more = finder.FindFile(JoinPath(folder, "*")) != FALSE; more;) {
        more = finder.FindNextFile() != FALSE;
        Entry entry;
        entry.folder = finder.IsDirectory() != FALSE;
        entry.state = ListedState(finder);
        // Names that differ only in case, in a folder that tells them apart,
        // are asked about one by one.
        const auto placed = m_entries.emplace(FoldedPath(finder.GetFileName()).GetString(), entry);
        if (!placed.second)
            placed.first->second.ambiguous = true;
    }
}

bool ListedFiles::Find(const CString& path, bool& folder, FileState& state) {
    CString folderPath;
    CString name;
    SplitPath(path, folderPath, name);
    if (folderPath.IsEmpty() || ReadAsAnotherName(name))
        return false;
    if (!m_searched || FoldedPath(folderPath).GetString() != m_folder)
        Search(folderPath);
    const auto found = m_entries.find(FoldedPath(name).GetString());
    if (found == m_entries.end() || found->second.ambiguous)
        return false;
    folder = found->second.folder;
    state = found->second.state;
    return true;
}

void ListedFiles::Forget(const CString& path) {
    CString folderPath;
    CString name;
    SplitPath(path, folderPath, name);
    if (m_searched && FoldedPath(folderPath).GetString() == m_folder)
        m_entries.erase(FoldedPath(name).GetString());
}

bool ListedAlike(ListedFiles& sources, ListedFiles& destinations, const CString& source,
                 const CString& destination, const FileState* listed) {
    bool sourceFolder = false;
    bool destinationFolder = true;
    FileState from;
    if (listed != nullptr)
        from = *listed;
    else if (!sources.Find(source, sourceFolder, from) || sourceFolder)
        return false;
    FileState current;
    return destinations.Find(destination, destinationFolder, current) && !destinationFolder &&
           current == from;
}

void ListedUnchanged::Add(const CString& source, const CString& destination) {
    m_sources[FoldedPath(destination).GetString()] = FoldedPath(source).GetString();
}

bool ListedUnchanged::Has(const CString& source, const CString& destination) const {
    const auto found = m_sources.find(FoldedPath(destination).GetString());
    return found != m_sources.end() && found->second == FoldedPath(source).GetString();
}

void ListedUnchanged::Forget(const CString& destination) {
    m_sources.erase(FoldedPath(destination).GetString());
}
