#include "update/status/StatusFile.h"

#include "system/FileInfo.h"
#include "system/ModulePath.h"
#include "system/SessionInfo.h"
#include "system/TextFile.h"
#include "system/VersionText.h"
#include "update/copy/CopyRules.h"

#include <windows.h>

LocalStamp LocalNow(long long& utcSeconds) {
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    SYSTEMTIME local = utc;
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    LocalStamp stamp;
    stamp.year = local.wYear;
    stamp.month = local.wMonth;
    stamp.day = local.wDay;
    stamp.hour = local.wHour;
    stamp.minute = local.wMinute;
    stamp.second = local.wSecond;
    LocalStamp universal = stamp;
    universal.year = utc.wYear;
    universal.month = utc.wMonth;
    universal.day = utc.wDay;
    universal.hour = utc.wHour;
    universal.minute = utc.wMinute;
    universal.second = utc.wSecond;
    utcSeconds = SecondsOf(universal);
    stamp.offsetMinutes = static_cast<int>((SecondsOf(stamp) - utcSeconds) / 60);
    return stamp;
}

namespace {

// The record kept in the install while its status folder cannot be written.
constexpr const char kKeptRecordName[] = "~ldr.status";

bool ReadRecord(const CString& path, StatusRecord& record) {
    CString content;
    return ReadWholeFile(path, kStatusRecordLimit, content) && ParseStatusRecord(content, record);
}

} // namespace

CString KeptStatusRecordPath(const CString& launcherFolder) {
    return launcherFolder + kKeptRecordName;
}

void WriteStatusRecord(const CString& launcherFolder, const CString& statusSetting,
                       const StatusFacts& facts) {
    const CString path = ExpandedSettingPath(statusSetting, launcherFolder);
    // The temporary copy beside it must fit as well.
    if (path.IsEmpty() || !FullPathFits(path + ".new", kMaxPathBytes) ||
        KindOf(path) == PathKind::Folder)
        return;

    StatusRecord next;
    next.computer = ComputerName();
    next.user = UserName();
    next.launcher = GetModulePath();
    next.launcherVersion = ModuleVersionText();
    next.windows = WindowsVersionText();
    next.installed = facts.installed;
    next.package = facts.package;
    next.updatePath = facts.updatePath;
    next.source = facts.source;
    next.ring = facts.ring;
    next.outcome = facts.outcome;
    next.reason = facts.reason;
    next.retries = facts.retries;
    next.left = facts.left;
    long long now = 0;
    next.lastStart = FormatIsoTime(LocalNow(now));
    next.freeMb = FreeMegabytes(launcherFolder);

    // A record kept in the install is newer than the one in the status
    // folder: it was kept because that one could not be written.
    const CString kept = KeptStatusRecordPath(launcherFolder);
    StatusRecord previous;
    const bool keptKnown = ReadRecord(kept, previous);
    const bool known = keptKnown || ReadRecord(path, previous);
    CarryStatusOver(known ? &previous : nullptr, next);
    if (!keptKnown && !StatusNeedsWrite(known ? &previous : nullptr, next, now))
        return;
    const CString text = FormatStatusRecord(next);
    if (ReplaceFileInOneStep(path, text)) {
        if (KindOf(kept) == PathKind::File)
            DeleteFileA(kept);
        return;
    }
    // Out of reach (a PC away from the network, a share down): the record
    // waits in the install and goes out at the next start that can write it.
    if (keptKnown && !StatusNeedsWrite(&previous, next, now))
        return;
    if (ReplaceFileInOneStep(kept, text))
        SetFileAttributesA(kept, FILE_ATTRIBUTE_HIDDEN);
}
