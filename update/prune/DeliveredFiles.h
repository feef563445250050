#pragma once
// What a run of a package with prune delivered, taken from the run's own walk
// as it copies: each file the lists named as the walk placed or found it
// unchanged, with the content hashed from the very file placed, and the
// folders the walk went into or made.

#include "framework/CString.h"
#include "settings/DeliveredRecord.h"
#include "update/copy/CopyReport.h"
#include "update/copy/DiskActions.h"

#include <map>
#include <string>
#include <vector>

// What each file placed holds, as the copy hashed it. Every destination
// counts as known, so a file found unchanged stays as without a record; its
// content is read once the walk is over.
class ArrivalNotes : public ArrivalRecord {
public:
    bool Has(const CString&) const override { return true; }
    void Add(const CString& destination, const FileContent& content) override;
    const FileContent* Find(const CString& destination) const;

private:
    std::map<std::string, FileContent> m_contents; // by folded path
};

// The walk's actions, passed on to actions, noting every folder the walk
// goes into.
class FolderNoting : public CopyActions {
public:
    explicit FolderNoting(CopyActions& actions) : m_actions(actions) {}
    void EnterFolder(const CString& folder) override { m_actions.EnterFolder(folder); }
    FolderResult EnsureFolder(const CString& folder, unsigned long& error) override;
    FileResult Copy(const CString& source, const CString& destination,
                    const FileState* listed) override {
        return m_actions.Copy(source, destination, listed);
    }
    const std::vector<CString>& Folders() const { return m_folders; }

private:
    CopyActions& m_actions;
    std::vector<CString> m_folders;
};

struct Delivered {
    std::vector<DeliveredFile> files;
    std::vector<CString> folders; // gone into, relative to the install folder
    std::vector<CString> made;    // made by this run, likewise
    // Files placed whose content could not be read back: the record then
    // cannot say what the package delivered.
    int unreadable = 0;
};

// What report's walk into installFolder (with a trailing backslash)
// delivered: files new, replaced or unchanged below it, by their paths
// relative to it. A file whose content notes lack is hashed now.
Delivered CollectDelivered(const CopyReport& report, const CString& installFolder,
                           const ArrivalNotes& notes, const std::vector<CString>& folders);
