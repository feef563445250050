#pragma once
// What a walk of an update package did, step by step, as values: the copy
// engine records each step, the update check judges the run by them and the
// update log tells them.

#include "framework/CString.h"

#include <vector>

enum class CopyStep {
    Entry,         // a list entry begins: path is the entry as written, list its list
    FileNew,       // a file arrived where there was none
    FileReplaced,  // a file replaced the one of that name
    FileUnchanged, // a file equal to its source was left as it was
    FileFailed,    // a file of the package did not arrive; the destination stays
    FolderMade,    // a folder was made
    FolderFailed,  // a folder that had to be made was not: its tree is missing
    ListFailed,    // a folder of the package could not be read
    Skipped,       // passed over on purpose, for reason
};

enum class SkipReason {
    None,
    ParentStep,     // ".." would lead out of the folder copied into
    PathTooLong,    // beyond the 260-byte paths of the platform
    LinkToAncestor, // a link back up the tree being copied
    TemporaryName,  // the name of the engine's own temporary files
    KeptSettings,   // the installed settings of a launcher that checks signatures
    NotSigned,      // a folder no signed file goes into
    OwnName,        // a name the launcher keeps for itself ("~ldr.")
};

enum class CopyFailure {
    None,
    System,              // the platform refused; error holds its code
    SourceChanged,       // the source changed while it was copied
    DestinationIsFolder, // a folder stands where the file would go
    NotAsSigned,         // the copy differs from what the package's signature covers
    SignedMissing,       // a signed file the walk did not reach
    NotAsIndexed,        // the download differs from what the package's index names
    Download,            // the web server did not deliver it; detail says how
};

struct CopyEvent {
    CopyStep step = CopyStep::Entry;
    CString path;   // destination, or the source where nothing was written
    CString source; // of a file: where it comes from
    CString list;   // Entry: "files" or "dirs"
    SkipReason reason = SkipReason::None;
    CopyFailure failure = CopyFailure::None;
    unsigned long error = 0; // the platform's error code of a System failure
    int retries = 0;         // of a file: tries after the first, waiting out brief locks
    CString detail;          // of a Download failure: the request's end, as one line
};

class CopyReport {
public:
    void Add(const CopyEvent& event) { m_events.push_back(event); }
    const std::vector<CopyEvent>& Events() const { return m_events; }
    int Count(CopyStep step) const;
    // Steps that keep a package from landing whole: failed files, folders
    // not made, folders not read.
    int Failures() const;
    // Tries after the first, over all files.
    int Retries() const;

private:
    std::vector<CopyEvent> m_events;
};

// Whether a step keeps a package from landing whole.
bool IsFailure(CopyStep step);

// Short words for a log: "new", "path too long", ...
const char* DescribeStep(CopyStep step);
const char* DescribeSkip(SkipReason reason);
const char* DescribeFailure(CopyFailure failure);
