/*
 * Goes through a package's two lists in order, adding an Entry event to the walk's report before
 * each copy, so that whatever the copy reports stands after its entry.
 */
#include "update/package/PackageWalk.h"

#include "update/copy/TreeCopy.h"

namespace {

void RecordEntry(CopyReport& report, const char* list, const CString& entry) {
    CopyEvent event;
    event.step = CopyStep::Entry;
    event.list = list;
    event.path = entry;
    report.Add(event);
}

} // namespace

void CopyFileEntries(const CStringArray& entries, const CString& updatePath, const CString& target,
                     CopyWalk& walk) {
    for (int i = 0; i < entries.GetSize(); ++i) {
        RecordEntry(walk.report, "files", entries[i]);
        CopyMatchingFiles(updatePath + entries[i], target, true, walk);
    }
}

void CopyFolderEntries(const CStringArray& entries, const CString& updatePath,
                       const CString& target, CopyWalk& walk) {
    for (int i = 0; i < entries.GetSize(); ++i) {
        RecordEntry(walk.report, "dirs", entries[i]);
        CopyFolderTree(updatePath + entries[i], target, walk);
    }
}
