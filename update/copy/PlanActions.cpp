/*
 * Works out what a copy would do without writing anything, so later answers must take account of
 * earlier ones. Folders it would make are remembered in m_plannedFolders and treated as present
 * although the disk lacks them. Copy first tries the folder searches, then judges by the
 * verifier's expected content or, without one, by size and write time. Only files reported as new
 * or replaced add to m_bytes.
 */
#include "update/copy/PlanActions.h"

#include "system/PathStrings.h"
#include "system/FileInfo.h"
#include "update/copy/CopyRules.h"

#include <windows.h>

namespace {

std::string FolderKey(const CString& folder) {
    // "C:\App\" and "c:\app" must give one key, or the same folder could be planned twice.
    return FoldedPath(WithoutTrailingBackslash(folder)).GetString();
}

} // namespace

bool PlanActions::IsPlannedFolder(const CString& path) const {
    return m_plannedFolders.count(FolderKey(path)) != 0;
}

void PlanActions::AssumeFolder(const CString& folder) {
    m_plannedFolders.insert(FolderKey(folder));
}

FolderResult PlanActions::EnsureFolder(const CString& folder, unsigned long& error) {
    const PathKind kind = KindOf(folder);
    if (kind == PathKind::Folder || IsPlannedFolder(folder))
        return FolderResult::Existed;
    if (kind != PathKind::Missing) {
        error = ERROR_ALREADY_EXISTS;
        return FolderResult::Failed;
    }
    const CString bare = WithoutTrailingBackslash(folder);
    if (!FullPathFits(bare, kMaxNewFolderBytes))
        return FolderResult::TooLong;
    // From here on the folder counts as Existed, so a second request does not report it made
    // again.
    m_plannedFolders.insert(FolderKey(folder));
    return FolderResult::Made;
}

// As the search of its folder shows it, where it can tell.
PathKind PlanActions::KindOfDestination(const CString& destination) {
    bool folder = false;
    FileState state;
    if (m_listedDestinations.Find(destination, folder, state))
        return folder ? PathKind::Folder : PathKind::File;
    if (m_listedDestinations.ShowsMissing(destination))
        return PathKind::Missing;
    // Reached when the search cannot tell, as with two entries folding to one name, a trailing dot
    // or space, a tilde, or an unreadable folder.
    return KindOf(destination);
}

FileResult PlanActions::Copy(const CString& source, const CString& destination,
                             const FileState* listed) {
    // Most files of a package that skips unchanged ones are unchanged: their
    // folders' searches tell so, without a look at each file.
    if (m_skipUnchanged && m_verifier == nullptr && !IsPlannedFolder(destination) &&
        ListedAlike(m_listedSources, m_listedDestinations, source, destination, listed)) {
        if (m_listed != nullptr)
            m_listed->Add(source, destination);
        return {CopyStep::FileUnchanged, CopyFailure::None, 0};
    }
    const PathKind kind = KindOfDestination(destination);
    const bool existed = kind != PathKind::Missing;
    // A planned folder is not on the disk yet, so kind alone would let a file take its name.
    if (kind == PathKind::Folder || IsPlannedFolder(destination))
        return {CopyStep::FileFailed, CopyFailure::DestinationIsFolder, 0};
    if (m_verifier != nullptr) {
        FileContent expected;
        if (!m_verifier->Expected(source, expected))
            return {CopyStep::FileFailed, m_verifier->Mismatch(), 0};
        // With no file there, or when unchanged files are not skipped, content is not judged:
        // Missing then simply leads to counting the file as copied.
        const Arrival installed = !existed || !m_skipUnchanged ? Arrival::Missing
                                  : m_judged != nullptr ? m_judged->Judge(destination, expected)
                                                        : JudgeArrival(destination, expected);
        if (installed == Arrival::Whole)
            return {CopyStep::FileUnchanged, CopyFailure::None, 0};
        m_bytes += expected.size;
        return {existed ? CopyStep::FileReplaced : CopyStep::FileNew, CopyFailure::None, 0};
    }
    FileState from;
    if (listed != nullptr)
        from = *listed;
    else if (!ReadFileState(source, from))
        return {CopyStep::FileFailed, CopyFailure::System, GetLastError()};
    FileState current;
    // A destination whose state cannot be read counts as replaced.
    if (existed && m_skipUnchanged && ReadFileState(destination, current) && current == from)
        return {CopyStep::FileUnchanged, CopyFailure::None, 0};
    m_bytes += from.size;
    return {existed ? CopyStep::FileReplaced : CopyStep::FileNew, CopyFailure::None, 0};
}
