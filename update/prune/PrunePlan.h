#pragma once
// Which files and folders a package with prune removes, decided from values
// alone: the record of what the package before it delivered, what this one
// delivered, and the names that are never removed. update/prune/PruneFiles
// carries the decision out on the disk.

#include "framework/CString.h"
#include "settings/DeliveredRecord.h"
#include "update/copy/CopyReport.h"

#include <vector>

struct PruneInputs {
    DeliveredRecord before;               // what the package applied before delivered
    std::vector<DeliveredFile> delivered; // what this package delivered
    std::vector<CString> folders;         // folders this package's walk went into
    // Files that are never removed, relative to the install folder: the
    // installed settings, the launcher's own file, the log.
    std::vector<CString> kept;
};

struct PruneChoice {
    // Files of the record (and left from an earlier removal) that this
    // package does not deliver, each with the content it was placed with.
    std::vector<DeliveredFile> files;
    // Folders packages made that this package puts nothing into, deepest
    // first: removed when they are empty.
    std::vector<CString> folders;
};

// Paths are compared without regard to ASCII case, as the file system does.
// Names of the launcher's own ("~ldr." and its temporary copies) anywhere in
// a path are never chosen.
PruneChoice ChoosePrunes(const PruneInputs& inputs);

// Whether a path relative to the install folder is the launcher's own: a step
// named "~ldr." or as its temporary copies.
bool IsLauncherOwnPath(const CString& relative);

// The files a walk into installFolder (with a trailing backslash) placed or
// found unchanged, by their paths relative to it; their content is not read.
std::vector<DeliveredFile> DeliveredPaths(const CopyReport& report, const CString& installFolder);
