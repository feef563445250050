/*
 * Ties the removal to the delivered record: read the record, let ChoosePrunes decide, let
 * RemoveChosen act, then write the record again with what stayed. PruneAfterRun does this with a
 * new package's files and replaces the record, while RemoveLeftFiles retries only the leftovers
 * and keeps the record's id and files. The write comes last in both, since it depends on what the
 * removal achieved.
 */
#include "update/prune/PruneRun.h"

#include "settings/DeliveredSettings.h"
#include "system/FileIdentity.h"
#include "system/PathStrings.h"

#include <set>
#include <string>

namespace {

// Keeps the first spelling of a path and the order of the lists; a later one that differs only in
// ASCII case is dropped.
std::vector<CString> Union(const std::vector<CString>& first, const std::vector<CString>& second) {
    std::vector<CString> all;
    std::set<std::string> seen;
    for (const auto* list : {&first, &second})
        for (const CString& path : *list)
            if (seen.insert(FoldedPath(path).GetString()).second)
                all.push_back(path);
    return all;
}

// Whether folder holds path somewhere below it.
bool Holds(const CString& folder, const CString& path) {
    CString relative;
    // The added backslash ends the folder's name, so that "app" does not count as holding
    // "apple\x.dll".
    return RelativePath(path, folder + "\\", relative);
}

} // namespace

std::vector<CString> KeptPaths(const CString& installFolder, const std::vector<CString>& paths) {
    std::vector<CString> kept;
    for (const CString& path : paths) {
        CString relative;
        // Paths are made full first, as installFolder is, or the two could not be compared. A path
        // outside the folder is dropped, since removals work on relative paths within it.
        if (!path.IsEmpty() && RelativePath(FullPathOf(path), installFolder, relative))
            kept.push_back(relative);
    }
    return kept;
}

PruneOutcome PruneAfterRun(const CString& installFolder, const CString& packageId,
                           const Delivered& delivered, const std::vector<CString>& kept) {
    PruneOutcome outcome;
    outcome.ran = true;
    // A file placed that cannot be read back cannot be told from one the
    // package dropped: nothing goes, and the record stays as it was.
    if (delivered.unreadable > 0) {
        outcome.note = "a file the package delivered could not be read back: nothing removed";
        return outcome;
    }
    DeliveredRecord before;
    // Without a usable record nothing is removed, but the code below still writes a new one, which
    // gives the next package something to compare with.
    switch (ReadDeliveredRecord(installFolder, before)) {
    case DeliveredRead::Missing:
        outcome.note = "no record of what the last package delivered: nothing removed";
        break;
    case DeliveredRead::Unusable:
        outcome.note = "the record of what the last package delivered cannot be read: nothing "
                       "removed";
        break;
    case DeliveredRead::Read: {
        PruneInputs inputs;
        inputs.before = before;
        inputs.delivered = delivered.files;
        inputs.folders = delivered.folders;
        inputs.kept = kept;
        outcome.result = RemoveChosen(installFolder, ChoosePrunes(inputs));
        break;
    }
    }
    DeliveredRecord after;
    after.versionId = packageId;
    after.files = delivered.files;
    // Must follow the removal, so that folders just removed are not recorded again. Folders from
    // the earlier record are carried along with the ones made now: a later package may be the
    // first to leave them empty.
    after.folders = StandingFolders(installFolder, Union(before.folders, delivered.made));
    after.left = outcome.result.left;
    outcome.unrecorded = !WriteDeliveredRecord(installFolder, after);
    return outcome;
}

PruneOutcome RemoveLeftFiles(const CString& installFolder, const std::vector<CString>& kept) {
    PruneOutcome outcome;
    DeliveredRecord record;
    // Returning with ran still false makes FormatPruneLines write nothing for a start that had
    // nothing to retry.
    if (ReadDeliveredRecord(installFolder, record) != DeliveredRead::Read || record.left.empty())
        return outcome;
    outcome.ran = true;
    PruneInputs inputs;
    inputs.before.left = record.left;
    // A leftover that the record also lists as delivered is spared, because the current package
    // owns that path. No used folders are passed, so the folders gathered below are all
    // candidates.
    inputs.delivered = record.files;
    inputs.kept = kept;
    // Only the folders that held what is removed now.
    for (const CString& folder : record.folders)
        for (const DeliveredFile& file : record.left)
            if (Holds(folder, file.path)) {
                // With "a\b\x.dll" left, the recorded folders "a" and "a\b" are added but "c" is
                // not. The break adds a folder once, however many leftovers it holds.
                inputs.before.folders.push_back(folder);
                break;
            }
    outcome.result = RemoveChosen(installFolder, ChoosePrunes(inputs));
    record.left = outcome.result.left;
    record.folders = StandingFolders(installFolder, record.folders);
    outcome.unrecorded = !WriteDeliveredRecord(installFolder, record);
    return outcome;
}
