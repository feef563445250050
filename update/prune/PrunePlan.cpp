/*
 * Decides by comparing folded paths what a removal may take, without touching the disk.
 * DeliveredPaths turns a copy report into the list of what a package delivered, and ChoosePrunes
 * subtracts such a list, the kept files and the launcher's own names from the earlier record. Its
 * result is ordered for removal, so the order of the folders must be preserved.
 */
#include "update/prune/PrunePlan.h"

#include "system/PathStrings.h"
#include "update/copy/CopyRules.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

std::string Folded(const CString& path) {
    return FoldedPath(path).GetString();
}

int Depth(const CString& path) {
    const std::string text = path.GetString();
    return static_cast<int>(std::count(text.begin(), text.end(), '\\'));
}

} // namespace

bool IsLauncherOwnPath(const CString& relative) {
    const std::string text = relative.GetString();
    size_t start = 0;
    for (;;) {
        // Without a further backslash end is npos, and substr cuts the length to what remains:
        // "a\b" gives "a", then "b" from position 2.
        const size_t end = text.find('\\', start);
        const CString step = text.substr(start, end - start).c_str();
        if (IsLauncherOwnName(step) || IsCopyTempName(step))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

PruneChoice ChoosePrunes(const PruneInputs& inputs) {
    std::set<std::string> spared;
    for (const DeliveredFile& file : inputs.delivered)
        spared.insert(Folded(file.path));
    for (const CString& path : inputs.kept)
        spared.insert(Folded(path));
    PruneChoice choice;
    std::set<std::string> chosen;
    // The record's files go before those left earlier, so a path in both lists is taken once, with
    // the content entry from files. "Lib\A.dll" and "lib\a.dll" fold to the same key and count as
    // one.
    for (const auto* list : {&inputs.before.files, &inputs.before.left}) {
        for (const DeliveredFile& file : *list) {
            const std::string folded = Folded(file.path);
            if (spared.count(folded) != 0 || IsLauncherOwnPath(file.path) ||
                !chosen.insert(folded).second)
                continue;
            choice.files.push_back(file);
        }
    }
    // The kept files are not looked at for folders: a folder that holds one is not empty and so
    // stays.
    std::set<std::string> used;
    for (const CString& folder : inputs.folders)
        used.insert(Folded(folder));
    std::set<std::string> seen;
    for (const CString& folder : inputs.before.folders) {
        const std::string folded = Folded(folder);
        if (used.count(folded) != 0 || IsLauncherOwnPath(folder) || !seen.insert(folded).second)
            continue;
        choice.folders.push_back(folder);
    }
    // A parent is empty only after its subfolders went, so "a\b\c" (two backslashes) comes before
    // "a\b" (one) and "a" (none). Folders of equal depth keep the record's order.
    std::stable_sort(
        choice.folders.begin(), choice.folders.end(),
        [](const CString& left, const CString& right) { return Depth(left) > Depth(right); });
    return choice;
}

std::vector<DeliveredFile> DeliveredPaths(const CopyReport& report, const CString& installFolder) {
    std::vector<DeliveredFile> files;
    for (const CopyEvent& event : report.Events()) {
        CString relative;
        // RelativePath must run before IsRecordablePath, because it fills relative.
        if ((event.step == CopyStep::FileNew || event.step == CopyStep::FileReplaced ||
             event.step == CopyStep::FileUnchanged) &&
            RelativePath(event.path, installFolder, relative) && IsRecordablePath(relative))
            files.push_back({relative, 0, CString()});
    }
    return files;
}
