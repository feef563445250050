// loader-pack status STATUS_FOLDER: the fleet as its status records tell it
// (update/status/StatusRecord.h): how many PCs are on each installed id,
// how many the package admits, has reached and keeps waiting, which are
// behind it, which fail and why, which have not started for a while, and
// which records cannot be read.
#include "tools/pack/Commands.h"

#include "framework/FileFind.h"
#include "settings/SettingsFile.h"
#include "system/FileInfo.h"
#include "system/TextFile.h"
#include "tools/pack/Fleet.h"
#include "tools/pack/Output.h"
#include "tools/pack/Package.h"
#include "tools/pack/PcAdmission.h"
#include "update/package/Package.h"
#include "update/status/StatusFile.h"
#include "update/status/StatusRecord.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace {

// A long long, so that a product with an int number of days is computed in 64 bits: 25000 days are
// 2,160,000,000 seconds, more than a 32-bit int holds.
const long long kDaySeconds = 24 * 60 * 60;

bool EndsWithIni(const CString& name) {
    const int length = name.GetLength();
    // A name that is nothing but ".ini" does not count, and upper or lower case makes no
    // difference.
    return length > 4 && lstrcmpiA(name.Mid(length - 4), ".ini") == 0;
}

// Orders by computer name without regard to case. The file name breaks ties, so two records that
// name the same computer still come out in a fixed order.
bool ComputerBefore(const FleetPc& left, const FleetPc& right) {
    const int order = lstrcmpiA(left.record.computer, right.record.computer);
    return order != 0 ? order < 0 : lstrcmpiA(left.file, right.file) < 0;
}

// Reads one record file into fleet: a PC, or an unreadable record.
void ReadRecord(const CString& folder, const CString& name, long long now, Fleet& fleet) {
    const CString path = folder + name;
    FileState state;
    // The size is checked first so that an oversized file gets its own message. When the state
    // cannot be read, the code goes on and the read below reports the failure.
    if (ReadFileState(path, state) &&
        state.size > static_cast<unsigned long long>(kStatusRecordLimit)) {
        fleet.unreadable.push_back(
            {name, "larger than " + CString(std::to_string(kStatusRecordLimit / 1024).c_str()) +
                       " KiB: not a status record"});
        return;
    }
    CString content;
    if (!ReadWholeFile(path, kStatusRecordLimit, content)) {
        fleet.unreadable.push_back({name, "cannot be read"});
        return;
    }
    FleetPc pc;
    pc.file = name;
    // The record counts only if its last start also parses as a time, because idle time, staleness
    // and the choice of the latest start are all computed from that number.
    if (!ParseStatusRecord(content, pc.record) ||
        !ParseIsoTime(pc.record.lastStart, pc.lastStart)) {
        fleet.unreadable.push_back(
            {name, "not a status record (a [status] section with computer, outcome and "
                   "last_start)"});
        return;
    }
    // A start that lies ahead of this PC's clock counts as idle for 0 seconds, so idle time is
    // never negative.
    pc.idleSeconds = now > pc.lastStart ? now - pc.lastStart : 0;
    fleet.pcs.push_back(pc);
}

// The package id the PCs should have: the package's when one is named
// (and its settings, read once), otherwise the one the latest start saw.
Failure FindCurrent(const StatusArguments& arguments, Fleet& fleet, PackageSettings& current) {
    // With a package folder the records have no say in the current id. A folder without a usable
    // version id ends the command with code 2 instead of falling back to the records.
    if (arguments.packageFolder) {
        const Package package = ReadPackage(FullFolder(arguments.packageFolder->c_str()));
        if (!package.settings.found || package.settings.versionId == kNoValue)
            return {2, "--package " + package.updatePath + ": no package " + kSettingsFileName +
                           " with a verid there"};
        current = package.settings;
        fleet.currentId = package.settings.versionId;
        fleet.currentSource = "the package in " + package.updatePath;
        fleet.currentFromPackage = true;
        fleet.target = DescribeTarget(package.settings);
        return {};
    }
    // Points into fleet.pcs, which must not grow or be reordered while the pointer is in use.
    const FleetPc* latest = nullptr;
    for (const FleetPc& pc : fleet.pcs) {
        // Records that saw no package are passed over. The comparison is strict, so of two equally
        // late starts the one read first wins.
        if (pc.record.package != kNoValue && !pc.record.package.IsEmpty() &&
            (latest == nullptr || pc.lastStart > latest->lastStart))
            latest = &pc;
    }
    // If no record saw a package, currentId stays empty and this is still a success: Summarize
    // then skips admission, and the reports say that no package is known.
    if (latest != nullptr) {
        fleet.currentId = latest->record.package;
        fleet.currentSource = "seen by the latest start, " + latest->record.computer + " at " +
                              latest->record.lastStart;
        fleet.target = "as the records tell";
    }
    return {};
}

// Whether the current package admits pc, and whether it keeps pc waiting:
// drawn from the package as its launcher draws it, so a PC admitted since
// its last start counts too; or without the package, as its record tells
// (its start saw the current id, and waited or not).
bool JudgeAdmission(const Fleet& fleet, const PackageSettings& current, FleetPc& pc) {
    const StatusRecord& record = pc.record;
    // With a package, the PC's computer name and ring are judged afresh, and what the record says
    // about waiting is ignored.
    if (fleet.currentFromPackage) {
        const PcAdmission judged = AdmitPc(current, record.computer, record.ring);
        pc.admitted = judged.admission.admitted;
        pc.bucket = judged.admission.bucket;
        pc.waitReason = judged.admission.reason;
        return !pc.admitted;
    }
    // A PC whose last start saw another id is neither admitted nor waiting here, so Summarize puts
    // it under behind unless it already has the current id installed.
    const bool sawCurrent = record.package == fleet.currentId;
    const bool waited = sawCurrent && record.outcome == StatusOutcome::Waiting;
    pc.admitted = sawCurrent && !waited;
    if (waited)
        pc.waitReason = record.reason;
    return waited;
}

// Turns the records into the counts and lists that the reports show. Sorting the PCs comes first:
// the loop fills its lists in that order, and the later stable sorts keep it among equals. The
// lists hold copies, so whatever JudgeAdmission sets must be set before a PC is added. One PC can
// be in several lists, for instance behind, failing and stale at once.
void Summarize(Fleet& fleet, const PackageSettings& current) {
    std::sort(fleet.pcs.begin(), fleet.pcs.end(), ComputerBefore);
    std::sort(fleet.unreadable.begin(), fleet.unreadable.end(),
              [](const UnreadableRecord& left, const UnreadableRecord& right) {
                  return lstrcmpiA(left.file, right.file) < 0;
              });
    std::map<std::string, int> installed;
    // Keyed by outcome and exact reason text, so PCs that fail in the same way for the same reason
    // share one group.
    std::map<std::pair<int, std::string>, FailureGroup> failing;
    for (FleetPc& pc : fleet.pcs) {
        ++installed[pc.record.installed.GetString()];
        if (!fleet.currentId.IsEmpty()) {
            const bool waits = JudgeAdmission(fleet, current, pc);
            const bool updated = pc.record.installed == fleet.currentId;
            // Admitted and updated are counted independently. An admitted PC that still has an
            // older id adds to admitted and goes under behind; a PC that has the id but is not
            // admitted adds to updated and goes into neither list.
            fleet.admitted += pc.admitted ? 1 : 0;
            fleet.updated += updated ? 1 : 0;
            // Waiting by the publisher's choice is not behind: it is meant.
            if (waits && !updated)
                fleet.waiting.push_back(pc);
            else if (!updated)
                fleet.behind.push_back(pc);
        }
        if (IsFailing(pc.record.outcome)) {
            // The first PC with this outcome and reason creates the group; later ones find it and
            // set the same outcome and reason again.
            FailureGroup& group =
                failing[{static_cast<int>(pc.record.outcome), pc.record.reason.GetString()}];
            group.outcome = pc.record.outcome;
            group.reason = pc.record.reason;
            group.pcs.push_back(pc);
            ++fleet.failingPcs;
        }
        // Strictly more than the limit: with 30 days, 2,592,000 idle seconds are not yet stale,
        // and one second more is.
        if (pc.idleSeconds > fleet.staleDays * kDaySeconds)
            fleet.stale.push_back(pc);
    }
    for (const auto& id : installed)
        fleet.installed.push_back({id.first.c_str(), id.second});
    // Most used id first. PrintText relies on this when it takes the first entry as the widest
    // bar. Ids with equal counts stay in the map's text order.
    std::stable_sort(fleet.installed.begin(), fleet.installed.end(),
                     [](const InstalledCount& left, const InstalledCount& right) {
                         return left.pcs > right.pcs;
                     });
    // Moves the PC lists out instead of copying them; the map is not read again after this.
    for (auto& group : failing)
        fleet.failing.push_back(std::move(group.second));
    // Groups follow the order of the outcome values, and within one outcome the largest group
    // comes first.
    std::stable_sort(fleet.failing.begin(), fleet.failing.end(),
                     [](const FailureGroup& left, const FailureGroup& right) {
                         return left.outcome != right.outcome ? left.outcome < right.outcome
                                                              : left.pcs.size() > right.pcs.size();
                     });
    // Longest idle first, and PCs with the same last start stay in computer order.
    std::stable_sort(
        fleet.stale.begin(), fleet.stale.end(),
        [](const FleetPc& left, const FleetPc& right) { return left.lastStart < right.lastStart; });
}

// The fleet is complete only when failure.code is 0; otherwise it may be partly filled and must
// not be reported.
struct Looked {
    Failure failure;
    Fleet fleet;
};

// Gathers everything the reports need, in a fixed order: the clock, then the records, which need
// it for idle time, then the current id, which may come from the records, and last the summary,
// which needs both.
Looked Look(const StatusArguments& arguments) {
    Looked looked;
    Fleet& fleet = looked.fleet;
    fleet.folder = FullFolder(arguments.statusFolder.c_str());
    fleet.staleDays = arguments.staleDays;
    if (!IsFolder(fleet.folder)) {
        looked.failure = {2, fleet.folder + ": no such folder"};
        return looked;
    }
    long long now = 0;
    // One clock reading serves the whole run, so every PC's idle time is measured against the same
    // moment that the report shows.
    fleet.made = FormatIsoTime(LocalNow(now));
    CFileFind find;
    BOOL more = find.FindFile(fleet.folder + "*");
    while (more) {
        // FindNextFile must run before the name and attributes can be read, and its result tells
        // whether another entry follows. The last entry is therefore still handled in the pass
        // where more becomes false.
        more = find.FindNextFile();
        if (!find.IsDirectory() && EndsWithIni(find.GetFileName()))
            ReadRecord(fleet.folder, find.GetFileName(), now, fleet);
    }
    PackageSettings current;
    looked.failure = FindCurrent(arguments, fleet, current);
    if (looked.failure.code == 0)
        Summarize(fleet, current);
    return looked;
}

// Only a count of 1 takes the singular: "0 PCs", "1 PC", "2 PCs".
CString Plural(size_t count, const char* one, const char* many) {
    return (std::to_string(count) + " " + (count == 1 ? one : many)).c_str();
}

void PrintPc(const FleetPc& pc, const char* extra) {
    std::printf("  %-16s installed %-12s %-12s last start %s%s\n", pc.record.computer.GetString(),
                pc.record.installed.GetString(), OutcomeName(pc.record.outcome),
                pc.record.lastStart.GetString(), extra);
}

// "ring pilot, bucket 37"; the bucket only when it was drawn.
CString WaiterOf(const FleetPc& pc) {
    CString who = pc.record.ring.IsEmpty() ? CString("no ring") : "ring " + pc.record.ring;
    // Bucket 0 is a drawn bucket too, so only a negative value leaves the text out.
    if (pc.bucket >= 0)
        who += ", bucket " + CString(std::to_string(pc.bucket).c_str());
    return who;
}

void PrintText(const Fleet& fleet) {
    const int widest = fleet.installed.empty() ? 0 : fleet.installed.front().pcs;
    std::printf(
        "status %s   %s, %s   read %s\n", fleet.folder.GetString(),
        Plural(fleet.pcs.size(), "PC", "PCs").GetString(),
        Plural(fleet.unreadable.size(), "unreadable record", "unreadable records").GetString(),
        fleet.made.GetString());
    if (fleet.currentId.IsEmpty())
        std::printf("package: none known (no record saw one; --package names it)\n");
    else
        std::printf("package: %s   (%s)\n"
                    "admission: %d admitted, %d updated, %zu waiting   (%s)\n",
                    fleet.currentId.GetString(), fleet.currentSource.GetString(), fleet.admitted,
                    fleet.updated, fleet.waiting.size(), fleet.target.GetString());

    std::printf("\ninstalled\n");
    for (const InstalledCount& count : fleet.installed) {
        // Scales the bars to 40 characters for the most used id and rounds up, so that a single PC
        // still shows. With a widest count of 50, 25 PCs give (1000 + 49) / 50 = 20 characters and
        // 1 PC gives 89 / 50 = 1.
        const int bar = widest == 0 ? 0 : (count.pcs * 40 + widest - 1) / widest;
        std::printf("  %-16s %5d  %s%s\n", count.id.GetString(), count.pcs,
                    std::string(static_cast<size_t>(bar), '#').c_str(),
                    count.id == fleet.currentId ? "  (current)" : "");
    }
    if (fleet.installed.empty())
        std::printf("  no PCs\n");

    // Without a current id both lists are empty because nothing was judged, so the sections are
    // left out rather than shown with a misleading 0.
    if (!fleet.currentId.IsEmpty()) {
        std::printf("\nbehind %s: %zu\n", fleet.currentId.GetString(), fleet.behind.size());
        for (const FleetPc& pc : fleet.behind)
            PrintPc(pc, "");
        std::printf("\nwaiting for %s, not admitted: %zu\n", fleet.currentId.GetString(),
                    fleet.waiting.size());
        for (const FleetPc& pc : fleet.waiting)
            std::printf("  %-16s installed %-12s %s: %s\n", pc.record.computer.GetString(),
                        pc.record.installed.GetString(), WaiterOf(pc).GetString(),
                        pc.waitReason.IsEmpty() ? "no reason given" : pc.waitReason.GetString());
    }

    std::printf("\nfailing: %d\n", fleet.failingPcs);
    for (const FailureGroup& group : fleet.failing) {
        std::printf("  %s (%zu): %s\n", OutcomeName(group.outcome), group.pcs.size(),
                    group.reason.IsEmpty() ? "no reason given" : group.reason.GetString());
        for (const FleetPc& pc : group.pcs) {
            // The count of failed runs is added only when the record has one above 0.
            const std::string failures =
                pc.record.failures > 0 ? ", " + std::to_string(pc.record.failures) + " failed runs"
                                       : std::string();
            std::printf("    %-16s installed %-12s last start %s%s\n",
                        pc.record.computer.GetString(), pc.record.installed.GetString(),
                        pc.record.lastStart.GetString(), failures.c_str());
        }
    }

    std::printf("\nstale, no start for more than %d days: %zu\n", fleet.staleDays,
                fleet.stale.size());
    // Shows whole days, so a PC just past a limit of 30 days is listed as "30 days ago".
    for (const FleetPc& pc : fleet.stale)
        PrintPc(pc, ("  (" + std::to_string(IdleDays(pc)) + " days ago)").c_str());

    std::printf("\nunreadable: %zu\n", fleet.unreadable.size());
    for (const UnreadableRecord& record : fleet.unreadable)
        std::printf("  %-16s %s\n", record.file.GetString(), record.why.GetString());

    // The numbers can overlap, since one PC may be failing, behind and stale, so they need not add
    // up to the number of PCs.
    std::printf("\nresult: %d of %s failing, %zu behind, %zu stale, %zu unreadable\n",
                fleet.failingPcs, Plural(fleet.pcs.size(), "PC", "PCs").GetString(),
                fleet.behind.size(), fleet.stale.size(), fleet.unreadable.size());
}

// The record's text goes through Utf8 because JSON text has to be UTF-8. Admission results are not
// included here; JsonOf adds the bucket and the reason for waiting PCs itself.
Json PcJson(const FleetPc& pc) {
    const StatusRecord& record = pc.record;
    Json json;
    json["computer"] = Utf8(record.computer);
    json["file"] = Utf8(pc.file);
    json["user"] = Utf8(record.user);
    json["installed"] = Utf8(record.installed);
    json["package"] = Utf8(record.package);
    json["updatePath"] = Utf8(record.updatePath);
    json["ring"] = Utf8(record.ring);
    json["outcome"] = OutcomeName(record.outcome);
    json["reason"] = Utf8(record.reason);
    json["failures"] = record.failures;
    json["lastStart"] = Utf8(record.lastStart);
    json["lastChange"] = Utf8(record.lastChange);
    json["idleDays"] = IdleDays(pc);
    json["launcher"] = Utf8(record.launcher);
    json["launcherVersion"] = Utf8(record.launcherVersion);
    json["windows"] = Utf8(record.windows);
    json["freeMb"] = record.freeMb;
    return json;
}

Json PcsJson(const std::vector<FleetPc>& pcs) {
    // Starts as an array so that an empty list is written as [] and not as null.
    Json json = Json::array();
    for (const FleetPc& pc : pcs)
        json.push_back(PcJson(pc));
    return json;
}

Json JsonOf(const Fleet& fleet) {
    Json json;
    json["folder"] = Utf8(fleet.folder);
    json["read"] = Utf8(fleet.made);
    // An unknown package is written as null, not as an empty string, so that a reader can tell it
    // from an id; packageFrom and admission do the same.
    json["package"] = fleet.currentId.IsEmpty() ? Json() : Json(Utf8(fleet.currentId));
    json["packageFrom"] = fleet.currentId.IsEmpty()  ? Json()
                          : fleet.currentFromPackage ? Json("package")
                                                     : Json("records");
    json["staleDays"] = fleet.staleDays;
    json["pcs"] = fleet.pcs.size();
    json["installed"] = Json::array();
    for (const InstalledCount& count : fleet.installed)
        json["installed"].push_back({{"id", Utf8(count.id)}, {"pcs", count.pcs}});
    if (fleet.currentId.IsEmpty()) {
        json["admission"] = Json();
    } else {
        Json& admission = json["admission"];
        admission["from"] = fleet.currentFromPackage ? "package" : "records";
        admission["target"] = Utf8(fleet.target);
        admission["admitted"] = fleet.admitted;
        admission["updated"] = fleet.updated;
        admission["waiting"] = fleet.waiting.size();
    }
    json["waiting"] = Json::array();
    for (const FleetPc& pc : fleet.waiting) {
        Json item = PcJson(pc);
        item["bucket"] = pc.bucket;
        item["why"] = Utf8(pc.waitReason);
        json["waiting"].push_back(item);
    }
    json["behind"] = PcsJson(fleet.behind);
    json["failingPcs"] = fleet.failingPcs;
    json["failing"] = Json::array();
    for (const FailureGroup& group : fleet.failing) {
        Json item;
        item["outcome"] = OutcomeName(group.outcome);
        item["reason"] = Utf8(group.reason);
        item["pcs"] = PcsJson(group.pcs);
        json["failing"].push_back(item);
    }
    json["stale"] = PcsJson(fleet.stale);
    json["unreadable"] = Json::array();
    for (const UnreadableRecord& record : fleet.unreadable)
        json["unreadable"].push_back({{"file", Utf8(record.file)}, {"why", Utf8(record.why)}});
    // Holds each readable PC once, in computer order. The lists above repeat the full entry for
    // the PCs they name, so each can be read without looking anything up here.
    json["records"] = PcsJson(fleet.pcs);
    return json;
}

} // namespace

// Counts whole days and drops the rest: 90,000 seconds are 1 day.
long long IdleDays(const FleetPc& pc) {
    return pc.idleSeconds / kDaySeconds;
}

// Decides which outcomes form failure groups and make the command return 1. Waiting is not among
// them, so a PC held back by admission does not count as failing.
bool IsFailing(StatusOutcome outcome) {
    return outcome == StatusOutcome::Pending || outcome == StatusOutcome::Refused ||
           outcome == StatusOutcome::NotWritable || outcome == StatusOutcome::Unreachable;
}

// Reads the fleet once and makes both the optional page and the printed report from it. A failure
// in Look ends the command before either is made.
int RunStatus(const StatusArguments& arguments) {
    const Looked looked = Look(arguments);
    if (looked.failure.code != 0)
        return PrintFailure("status", looked.failure);
    const Fleet& fleet = looked.fleet;
    // A page that cannot be written is remembered rather than reported at once, so the report is
    // still printed first.
    Failure page;
    if (arguments.htmlFile) {
        const CString file = arguments.htmlFile->c_str();
        if (!ReplaceFileInOneStep(file, FleetPage(fleet).c_str()))
            page = {1, file + ": the page cannot be written"};
    }
    if (arguments.json)
        PrintJson(JsonOf(fleet));
    else
        PrintText(fleet);
    // Checked before the fleet's own result, so a failed page is reported even when no PC is
    // failing.
    if (page.code != 0)
        return PrintFailure("status", page);
    // Only failing PCs turn the result into 1; PCs that are behind or stale, and unreadable
    // records, leave it at 0.
    return fleet.failingPcs > 0 ? 1 : 0;
}
