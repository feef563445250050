#include "update/copy/FileCopy.h"

#include "system/PathStrings.h"
#include "system/FileIdentity.h"
#include "system/FileInfo.h"
#include "update/copy/CopyRules.h"

#include <windows.h>

namespace {

// Why a copy onto destination is passed over, if it is: paths beyond the
// platform's limit are not touched at all, nor is anything under a temporary
// name of the engine, nor the file the walk keeps, by whatever path it is
// reached; a file named as the launcher's own is never delivered.
SkipReason ReasonToSkip(const CString& source, const CString& destination, const CopyWalk& walk) {
    if (!FullPathFits(source, kMaxPathBytes) || !FullPathFits(destination, kMaxPathBytes))
        return SkipReason::PathTooLong;
    if (IsLauncherOwnName(LastPathComponent(source)))
        return SkipReason::OwnName;
    if (IsCopyTempName(LastPathComponent(destination)))
        return SkipReason::TemporaryName;
    if (walk.keptFile.NamedBy(destination))
        return SkipReason::KeptSettings;
    return SkipReason::None;
}

// One copy of the listing, recorded.
bool CopyOnto(const CString& source, const CString& destination, CopyWalk& walk,
              const FileState* listed) {
    CopyEvent event;
    event.path = destination;
    event.source = source;
    event.reason = ReasonToSkip(source, destination, walk);
    if (event.reason != SkipReason::None) {
        event.step = CopyStep::Skipped;
        walk.report.Add(event);
        return false;
    }
    const FileResult result = walk.actions.Copy(source, destination, listed);
    event.step = result.step;
    event.failure = result.failure;
    event.error = result.error;
    event.retries = result.retries;
    event.detail = result.detail;
    walk.report.Add(event);
    return result.step != CopyStep::FileFailed;
}

// The first try of a single name, onto target itself: a folder refuses it
// and nothing is recorded; only a file path as target takes the copy.
bool CopyOntoTarget(const CString& source, const CString& target, CopyWalk& walk,
                    const FileState* listed) {
    if (ReasonToSkip(source, target, walk) != SkipReason::None)
        return false;
    const FileResult result = walk.actions.Copy(source, target, listed);
    if (result.step == CopyStep::FileFailed)
        return false;
    CopyEvent event;
    event.step = result.step;
    event.retries = result.retries;
    event.path = target;
    event.source = source;
    walk.report.Add(event);
    return true;
}

} // namespace

bool CopyListedFiles(const CString& sourceFolder, const CStringArray& names, const CString& target,
                     CopyWalk& walk, const std::vector<FileState>* listed) {
    const int count = names.GetSize();
    bool result = true;
    if (count > 0)
        walk.actions.EnterFolder(target);
    for (int i = 0; i < count; ++i) {
        const CString& name = names[i];
        const CString source = JoinPath(sourceFolder, name);
        const FileState* state = listed != nullptr && static_cast<int>(listed->size()) == count
                                     ? &(*listed)[size_t(i)]
                                     : nullptr;
        if (count == 1 && CopyOntoTarget(source, target, walk, state))
            continue;
        if (!CopyOnto(source, JoinPath(target, name), walk, state))
            result = false;
    }
    return result;
}
