#pragma once
// What an update folder keeps of its publications: the history of the
// version folders publish made there (loader-pack.history) with the sequence
// of the last publication, and the signature files that publish, rollout
// and rollback wrote, the latest kept per version (loader-pack.signed\<id>.sig)
// for signed rollbacks and for telling the latest publication. Whoever can
// write the share can write these: a signed publication takes its sequence
// from no unsigned line, and publish removes no folder for being named here
// alone.

#include "framework/CString.h"

#include <string>
#include <vector>

// The folder of kept signature files in the update folder.
extern const char kKeptSignaturesFolder[];

// An id the launcher and the file system take as it is: a folder name that
// the "files" list can carry, and so never a path, nor a name the update
// folder's own records take.
bool UsableId(const CString& id);

struct History {
    // The version folders, oldest first.
    std::vector<std::string> ids;
    // "sequence=N": the sequence of the last publication to the folder, for
    // information (unsigned publications count on from it); 0 for none.
    unsigned long long sequence = 0;
};

// The history of update (which ends in a backslash), less any line that is
// no folder of update that could be a version folder. A sequence line that
// cannot be read counts as none.
History ReadHistory(const CString& update);
// False with the system's error (GetLastError) when it cannot be written.
bool WriteHistory(const CString& update, const History& history);

// The kept signature file of version id.
CString KeptSignaturePath(const CString& update, const CString& id);
// Keeps signatureFile (package.sig as written) for version id; false with
// the system's error (GetLastError) when it cannot be written.
bool KeepSignature(const CString& update, const CString& id, const CString& signatureFile);
// Removes the kept signature of id, as its version folder goes; 0, or the
// system's error. None kept is no error.
unsigned long RemoveKeptSignature(const CString& update, const CString& id);
