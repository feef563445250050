#pragma once
// The removal a package with prune makes once it landed whole, and the
// removal a start makes of what an earlier one had to leave; each writes the
// delivered record anew.

#include "framework/CString.h"
#include "update/prune/DeliveredFiles.h"
#include "update/prune/PruneFiles.h"

#include <vector>

// Files never removed, relative to installFolder: those of paths (full
// paths: the installed settings, the launcher, the log) that lie in it.
std::vector<CString> KeptPaths(const CString& installFolder, const std::vector<CString>& paths);

// After a run of a package with prune that landed whole, before its id is
// recorded: removes what the record names and delivered does not, then
// records delivered for packageId.
PruneOutcome PruneAfterRun(const CString& installFolder, const CString& packageId,
                           const Delivered& delivered, const std::vector<CString>& kept);

// At a start: removes the files an earlier removal left, while they still
// hold what was recorded, and records those that stay.
PruneOutcome RemoveLeftFiles(const CString& installFolder, const std::vector<CString>& kept);
