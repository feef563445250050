/*
 * Gathers what a copy walk delivered. FolderNoting and ArrivalNotes collect folders and hashed
 * contents while the walk runs; CollectDelivered then joins them with the report's events into
 * paths relative to the install folder, hashing only what was not noted.
 */
#include "update/prune/DeliveredFiles.h"

#include "system/PathStrings.h"

#include <set>

void ArrivalNotes::Add(const CString& destination, const FileContent& content) {
    m_contents[FoldedPath(destination).GetString()] = content;
}

const FileContent* ArrivalNotes::Find(const CString& destination) const {
    const auto found = m_contents.find(FoldedPath(destination).GetString());
    return found == m_contents.end() ? nullptr : &found->second;
}

FolderResult FolderNoting::EnsureFolder(const CString& folder, unsigned long& error) {
    const FolderResult result = m_actions.EnsureFolder(folder, error);
    // A folder that could not be had is not noted; the walk gets the result unchanged either way.
    if (result == FolderResult::Existed || result == FolderResult::Made)
        m_folders.push_back(folder);
    return result;
}

Delivered CollectDelivered(const CopyReport& report, const CString& installFolder,
                           const ArrivalNotes& notes, const std::vector<CString>& folders) {
    Delivered delivered;
    std::set<std::string> seen;
    for (const CopyEvent& event : report.Events()) {
        CString relative;
        if (!RelativePath(event.path, installFolder, relative) || !IsRecordablePath(relative))
            continue;
        if (event.step == CopyStep::FolderMade) {
            delivered.made.push_back(relative);
            continue;
        }
        if (event.step != CopyStep::FileNew && event.step != CopyStep::FileReplaced &&
            event.step != CopyStep::FileUnchanged)
            continue;
        // Several entries may place the same file, which is recorded once; as notes are kept by
        // destination, its content is the last one noted there.
        if (!seen.insert(FoldedPath(relative).GetString()).second)
            continue;
        DeliveredFile file;
        file.path = relative;
        const FileContent* noted = notes.Find(event.path);
        FileContent content;
        if (noted != nullptr)
            content = *noted;
        else if (!ReadFileContent(event.path, content)) {
            // The file is left out of files and only counted, so a caller must look at unreadable
            // before taking files as complete.
            ++delivered.unreadable;
            continue;
        }
        file.size = content.size;
        file.sha256 = content.sha256;
        delivered.files.push_back(file);
    }
    for (const CString& folder : folders) {
        CString relative;
        if (RelativePath(WithoutTrailingBackslash(folder), installFolder, relative) &&
            IsRecordablePath(relative))
            delivered.folders.push_back(relative);
    }
    return delivered;
}
