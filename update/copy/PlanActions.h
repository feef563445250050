#pragma once
// Actions that change nothing: each tells what the disk's actions would do
// (a file new, replaced or left unchanged, a folder made) and the bytes that
// would be copied are counted. The walk that runs with them is the walk of
// the update itself, so what they record is what a run would do.

#include "update/copy/CopyWalk.h"
#include "update/copy/DiskActions.h"
#include "update/copy/ListedFiles.h"

#include <set>
#include <string>

class PlanActions : public CopyActions {
public:
    // skipUnchanged: as the package asks of the disk's actions. With a
    // verifier, a file's size is the one expected of it, not its source's,
    // and an unchanged file is one that holds the expected content, as
    // judged (and remembered for the run) by judged.
    // listed (may be null) keeps the files found unchanged by their folders'
    // searches, for the run.
    explicit PlanActions(bool skipUnchanged, const CopyVerifier* verifier = nullptr,
                         ArrivalMemo* judged = nullptr, ListedUnchanged* listed = nullptr)
        : m_skipUnchanged(skipUnchanged), m_verifier(verifier), m_judged(judged), m_listed(listed) {
    }

    void EnterFolder(const CString&) override {}
    FolderResult EnsureFolder(const CString& folder, unsigned long& error) override;
    FileResult Copy(const CString& source, const CString& destination,
                    const FileState* listed) override;

    // Bytes of the files that would be copied.
    unsigned long long Bytes() const { return m_bytes; }
    // Takes folder for one that exists, as the folder a run copies into does
    // when it runs, even where it does not exist yet.
    void AssumeFolder(const CString& folder);

private:
    bool IsPlannedFolder(const CString& path) const;
    PathKind KindOfDestination(const CString& destination);

    bool m_skipUnchanged;
    const CopyVerifier* m_verifier;
    ArrivalMemo* m_judged;
    ListedUnchanged* m_listed;
    ListedFiles m_listedSources;
    ListedFiles m_listedDestinations;
    unsigned long long m_bytes = 0;
    std::set<std::string> m_plannedFolders; // folded, without a trailing backslash
};
