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
    m_read = finder.FindFile(JoinPath(folder, "*")) != FALSE;
    for (bool more = m_read; more;) {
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

const ListedFiles::Entry* ListedFiles::Look(const CString& path, std::string& name) {
    CString folderPath;
    CString bareName;
    SplitPath(path, folderPath, bareName);
    name.clear();
    if (folderPath.IsEmpty() || ReadAsAnotherName(bareName))
        return nullptr;
    if (!m_searched || FoldedPath(folderPath).GetString() != m_folder)
        Search(folderPath);
    name = FoldedPath(bareName).GetString();
    const auto found = m_entries.find(name);
    return found != m_entries.end() ? &found->second : nullptr;
}

bool ListedFiles::Find(const CString& path, bool& folder, FileState& state) {
    std::string name;
    const Entry* entry = Look(path, name);
    if (entry == nullptr || entry->ambiguous)
        return false;
    folder = entry->folder;
    state = entry->state;
    return true;
}

bool ListedFiles::ShowsMissing(const CString& path) {
    std::string name;
    return Look(path, name) == nullptr && !name.empty() && m_read &&
           name.find('~') == std::string::npos;
}

// Kept as an entry to be asked about on its own, so that it is not taken
// for missing either.
void ListedFiles::Forget(const CString& path) {
    CString folderPath;
    CString name;
    SplitPath(path, folderPath, name);
    if (m_searched && FoldedPath(folderPath).GetString() == m_folder)
        m_entries[FoldedPath(name).GetString()].ambiguous = true;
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
