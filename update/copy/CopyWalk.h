#pragma once
// What the walk of a package asks of the file system. The walk decides what
// goes where and what is passed over; the actions carry it out. The update
// copies through the disk's actions; a plan of what a run would do records
// instead.

#include "framework/CString.h"
#include "system/FileIdentity.h"
#include "update/copy/CopyReport.h"
#include "update/copy/FolderListing.h"

struct FileResult {
    CopyStep step = CopyStep::FileFailed; // FileNew, FileReplaced, FileUnchanged or FileFailed
    CopyFailure failure = CopyFailure::None;
    unsigned long error = 0;
    int retries = 0;            // tries after the first, waiting out brief locks
    CString detail = CString(); // of a Download failure
};

enum class FolderResult {
    Existed,
    Made,
    TooLong,   // missing, and too long to be made
    Failed,    // missing, and it could not be made
    NotNeeded, // no copy goes into it: not made, not entered
};

class CopyActions {
public:
    virtual ~CopyActions() = default;
    // Files are about to be copied into folder.
    virtual void EnterFolder(const CString& folder) = 0;
    // Makes sure folder exists as a folder.
    virtual FolderResult EnsureFolder(const CString& folder, unsigned long& error) = 0;
    // Puts a copy of source in destination's place; a failed copy leaves the
    // destination as it was. listed: source's size and last write time as
    // the walk's search showed them (null when it showed none).
    virtual FileResult Copy(const CString& source, const CString& destination,
                            const FileState* listed) = 0;
};

// The walk's actions and where its steps are recorded.
struct CopyWalk {
    CopyWalk(CopyActions& walkActions, CopyReport& walkReport, const CString& kept = CString(),
             const FolderListing& walkListing = DiskListing())
        : actions(walkActions), report(walkReport), keptFile(kept), listing(walkListing) {}
    CopyWalk(CopyActions& walkActions, CopyReport& walkReport, const CSameFileAs& kept,
             const FolderListing& walkListing)
        : actions(walkActions), report(walkReport), keptFile(kept), listing(walkListing) {}

    CopyActions& actions;
    CopyReport& report;
    // A destination the walk passes over, by whatever path: the installed
    // settings file of a launcher that checks signatures (none, when empty).
    CSameFileAs keptFile;
    // What the package's folders hold: the disk's, or its index's.
    const FolderListing& listing;
};
