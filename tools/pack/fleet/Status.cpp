// loader-pack status STATUS_FOLDER: the fleet as its status records tell it
// (update/status/StatusRecord.h): how many PCs are on each installed id,
// how many the package admits, has reached and keeps waiting, which are
// behind it, which fail and why, which have not started for a while, which
// claim a start still to come, and which records cannot be read.
//
// Whoever can write the status folder writes the records, so each file is
// read once and no further than the record limit, nothing from a record is
// printed as it is, and each record is held once: the output is written a PC
// at a time.
#include "tools/pack/base/Commands.h"

#include "framework/FileFind.h"
#include "settings/SettingsFile.h"
#include "system/FileInfo.h"
#include "system/TextFile.h"
#include "tools/pack/fleet/Fleet.h"
#include "tools/pack/base/Output.h"
#include "tools/pack/base/Package.h"
#include "tools/pack/read/PcAdmission.h"
#include "tools/pack/record/Signing.h"
#include "update/package/Package.h"
#include "update/package/SignedPackage.h"
#include "update/status/StatusFile.h"
#include "update/status/StatusRecord.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

const long long kDaySeconds = 24 * 60 * 60;

const std::string kTooLarge =
    "larger than " + std::to_string(kStatusRecordLimit / 1024) + " KiB: not a status record";
const char kCannotBeRead[] = "cannot be read";
const char kNoRecord[] =
    "not a status record (a [status] section with computer, outcome and last_start)";
const char kRefusedTarget[] = "none: every signed install refuses the package";

bool EndsWithIni(const CString& name) {
    const int length = name.GetLength();
    return length > 4 && lstrcmpiA(name.Mid(length - 4), ".ini") == 0;
}

// A PC whose program a required package keeps from starting comes before
// every other failure: its user is waiting.
int FailureRank(StatusOutcome outcome) {
    return outcome == StatusOutcome::Blocked ? -1 : static_cast<int>(outcome);
}

bool ComputerBefore(const FleetPc& left, const FleetPc& right) {
    const int order = lstrcmpiA(left.record.computer, right.record.computer);
    return order != 0 ? order < 0 : lstrcmpiA(left.file, right.file) < 0;
}

struct BytesBefore {
    bool operator()(const char* left, const char* right) const {
        return std::strcmp(left, right) < 0;
    }
};

// Reads one record file into fleet, once and bounded: a PC, or an unreadable
// record. content is the buffer every read reuses, so that what the records
// keep is never carved out of one freed before.
void ReadRecord(const CString& folder, const CString& name, long long now, Fleet& fleet,
                CString& content) {
    switch (ReadWholeFileWithin(folder + name, kStatusRecordLimit, content)) {
    case WholeRead::Read:
        break;
    case WholeRead::TooLarge:
        fleet.unreadable.push_back({name, kTooLarge.c_str()});
        return;
    case WholeRead::Unreadable:
        fleet.unreadable.push_back({name, kCannotBeRead});
        return;
    }
    FleetPc pc;
    pc.file = name;
    if (!ParseStatusRecord(content, pc.record) ||
        !ParseIsoTime(pc.record.lastStart, pc.lastStart)) {
        fleet.unreadable.push_back({name, kNoRecord});
        return;
    }
    pc.idleSeconds = now > pc.lastStart ? now - pc.lastStart : 0;
    pc.suspect = StartIsAhead(pc.lastStart, now);
    fleet.pcs.push_back(std::move(pc));
}

// Why every install with a key refuses package: its settings against those
// its signature file signs, judged as such a launcher judges them but
// without a key. Empty when the package has no signature file, or its
// settings are the signed ones.
CString SignedRefusal(const Package& package) {
    const CString path = package.updatePath + kSignatureFileName;
    const ReadSignature read = ReadSignatureFile(path, Bytes());
    switch (read.state) {
    case SignatureState::Missing:
        return CString();
    case SignatureState::Unreadable:
    case SignatureState::Damaged:
        return SignatureProblem(path, read);
    case SignatureState::NotVerified:
    case SignatureState::DoesNotVerify:
    case SignatureState::Verified:
        break;
    }
    return SettingsRefusal(package, read.manifest, CString());
}

// The package id the PCs should have: the package's when one is named
// (its settings and signature file read once), otherwise the one the latest
// start saw, among the records whose start is not ahead of this clock.
Failure FindCurrent(const StatusArguments& arguments, Fleet& fleet) {
    if (arguments.packageFolder) {
        const Package package = ReadPackage(FullFolder(arguments.packageFolder->c_str()));
        if (!package.settings.found || package.settings.versionId == kNoValue)
            return {2, "--package " + package.updatePath + ": no package " + kSettingsFileName +
                           " with a verid there"};
        fleet.package = package.settings;
        fleet.currentId = package.settings.versionId;
        fleet.currentSource = "the package in " + package.updatePath;
        fleet.currentFromPackage = true;
        fleet.refusal = SignedRefusal(package);
        fleet.target =
            fleet.refusal.IsEmpty() ? DescribeTarget(package.settings) : CString(kRefusedTarget);
        return {};
    }
    const FleetPc* latest = nullptr;
    for (const FleetPc& pc : fleet.pcs) {
        if (!pc.suspect && pc.record.package != kNoValue && !pc.record.package.IsEmpty() &&
            (latest == nullptr || pc.lastStart > latest->lastStart))
            latest = &pc;
    }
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
// (its start saw the current id, and waited or not). A refused package
// admits no PC and keeps none waiting: it holds them all back.
bool JudgeAdmission(const Fleet& fleet, FleetPc& pc) {
    const StatusRecord& record = pc.record;
    if (!fleet.refusal.IsEmpty()) {
        pc.admitted = false;
        return false;
    }
    if (fleet.currentFromPackage) {
        const PcAdmission judged = AdmitPc(fleet.package, record.computer, record.ring);
        pc.admitted = judged.admission.admitted;
        pc.bucket = judged.admission.bucket;
        return !pc.admitted;
    }
    const bool sawCurrent = record.package == fleet.currentId;
    const bool waited = sawCurrent && record.outcome == StatusOutcome::Waiting;
    pc.admitted = sawCurrent && !waited;
    return waited;
}

// The counts, lists and groups, pointing into fleet.pcs, which no longer
// changes once they are made.
void Summarize(Fleet& fleet) {
    std::vector<bool> waits(fleet.pcs.size(), false);
    for (size_t i = 0; i < fleet.pcs.size() && !fleet.currentId.IsEmpty(); ++i)
        waits[i] = JudgeAdmission(fleet, fleet.pcs[i]);

    std::map<const char*, int, BytesBefore> installed;
    std::map<std::pair<int, const char*>, FailureGroup,
             bool (*)(const std::pair<int, const char*>&, const std::pair<int, const char*>&)>
        failing(
            [](const std::pair<int, const char*>& left, const std::pair<int, const char*>& right) {
                return left.first != right.first ? left.first < right.first
                                                 : std::strcmp(left.second, right.second) < 0;
            });
    for (size_t i = 0; i < fleet.pcs.size(); ++i) {
        const FleetPc& pc = fleet.pcs[i];
        ++installed[pc.record.installed.GetString()];
        if (!fleet.currentId.IsEmpty()) {
            const bool updated = pc.record.installed == fleet.currentId;
            fleet.admitted += pc.admitted ? 1 : 0;
            fleet.updated += updated ? 1 : 0;
            // Waiting by the publisher's choice is not behind: it is meant.
            if (waits[i] && !updated)
                fleet.waiting.push_back(&pc);
            else if (!updated)
                fleet.behind.push_back(&pc);
        }
        if (IsFailing(pc.record.outcome)) {
            FailureGroup& group =
                failing[{static_cast<int>(pc.record.outcome), pc.record.reason.GetString()}];
            group.outcome = pc.record.outcome;
            group.pcs.push_back(&pc);
            ++fleet.failingPcs;
        }
        if (pc.idleSeconds > fleet.staleDays * kDaySeconds)
            fleet.stale.push_back(&pc);
        if (pc.suspect)
            fleet.suspect.push_back(&pc);
    }
    for (const FleetPc& pc : fleet.pcs) {
        const auto count = installed.find(pc.record.installed.GetString());
        if (count != installed.end() && count->second > 0) {
            fleet.installed.push_back({&pc.record.installed, count->second});
            count->second = 0;
        }
    }
    std::stable_sort(fleet.installed.begin(), fleet.installed.end(),
                     [](const InstalledCount& left, const InstalledCount& right) {
                         return left.pcs != right.pcs ? left.pcs > right.pcs
                                                      : std::strcmp(*left.id, *right.id) < 0;
                     });
    for (auto& group : failing)
        fleet.failing.push_back(std::move(group.second));
    std::stable_sort(fleet.failing.begin(), fleet.failing.end(),
                     [](const FailureGroup& left, const FailureGroup& right) {
                         return left.outcome != right.outcome
                                    ? FailureRank(left.outcome) < FailureRank(right.outcome)
                                    : left.pcs.size() > right.pcs.size();
                     });
    std::stable_partition(fleet.behind.begin(), fleet.behind.end(), [](const FleetPc* pc) {
        return pc->record.outcome == StatusOutcome::Blocked;
    });
    std::stable_sort(fleet.stale.begin(), fleet.stale.end(),
                     [](const FleetPc* left, const FleetPc* right) {
                         return left->lastStart < right->lastStart;
                     });
}

struct Looked {
    Failure failure;
    Fleet fleet;
};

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
    fleet.made = FormatIsoTime(LocalNow(now));
    CString content;
    content.GetBuffer(kStatusRecordLimit + 1);
    content.ReleaseBuffer(0);
    CFileFind find;
    BOOL more = find.FindFile(fleet.folder + "*");
    while (more) {
        more = find.FindNextFile();
        if (!find.IsDirectory() && EndsWithIni(find.GetFileName()))
            ReadRecord(fleet.folder, find.GetFileName(), now, fleet, content);
    }
    // In a fixed order before anything is chosen or points into them.
    std::sort(fleet.pcs.begin(), fleet.pcs.end(), ComputerBefore);
    std::sort(fleet.unreadable.begin(), fleet.unreadable.end(),
              [](const UnreadableRecord& left, const UnreadableRecord& right) {
                  return lstrcmpiA(left.file, right.file) < 0;
              });
    looked.failure = FindCurrent(arguments, fleet);
    if (looked.failure.code == 0)
        Summarize(fleet);
    return looked;
}

// Text from a record or the share, as it may reach a terminal.
CString Printable(const CString& value) {
    return PrintableValue(value);
}

CString Plural(size_t count, const char* one, const char* many) {
    return (std::to_string(count) + " " + (count == 1 ? one : many)).c_str();
}

void PrintPc(const FleetPc& pc, const char* extra) {
    std::printf("  %-16s installed %-12s %-12s last start %s%s\n",
                Printable(pc.record.computer).GetString(),
                Printable(pc.record.installed).GetString(), OutcomeName(pc.record.outcome),
                Printable(pc.record.lastStart).GetString(), extra);
}

// "ring pilot, bucket 37"; the bucket only when it was drawn.
CString WaiterOf(const FleetPc& pc) {
    CString who = pc.record.ring.IsEmpty() ? CString("no ring") : "ring " + pc.record.ring;
    if (pc.bucket >= 0)
        who += ", bucket " + CString(std::to_string(pc.bucket).c_str());
    return who;
}

void PrintText(const Fleet& fleet) {
    const int widest = fleet.installed.empty() ? 0 : fleet.installed.front().pcs;
    std::printf(
        "status %s   %s, %s   read %s\n", Printable(fleet.folder).GetString(),
        Plural(fleet.pcs.size(), "PC", "PCs").GetString(),
        Plural(fleet.unreadable.size(), "unreadable record", "unreadable records").GetString(),
        fleet.made.GetString());
    if (fleet.currentId.IsEmpty())
        std::printf("package: none known (no record saw one; --package names it)\n");
    else
        std::printf("package: %s   (%s)%s%s\n"
                    "admission: %d admitted, %d updated, %zu waiting   (%s)\n",
                    Printable(fleet.currentId).GetString(),
                    Printable(fleet.currentSource).GetString(),
                    fleet.refusal.IsEmpty() ? "" : "   refused by every signed install: ",
                    Printable(fleet.refusal).GetString(), fleet.admitted, fleet.updated,
                    fleet.waiting.size(), Printable(fleet.target).GetString());

    std::printf("\ninstalled\n");
    for (const InstalledCount& count : fleet.installed) {
        const int bar = widest == 0 ? 0 : (count.pcs * 40 + widest - 1) / widest;
        std::printf("  %-16s %5d  %s%s\n", Printable(*count.id).GetString(), count.pcs,
                    std::string(static_cast<size_t>(bar), '#').c_str(),
                    *count.id == fleet.currentId ? "  (current)" : "");
    }
    if (fleet.installed.empty())
        std::printf("  no PCs\n");

    if (!fleet.currentId.IsEmpty()) {
        std::printf("\nbehind %s: %zu\n", Printable(fleet.currentId).GetString(),
                    fleet.behind.size());
        for (const FleetPc* pc : fleet.behind)
            PrintPc(*pc, "");
        std::printf("\nwaiting for %s, not admitted: %zu\n", Printable(fleet.currentId).GetString(),
                    fleet.waiting.size());
        for (const FleetPc* pc : fleet.waiting) {
            const CString why = WhyWaiting(fleet, *pc);
            std::printf(
                "  %-16s installed %-12s %s: %s\n", Printable(pc->record.computer).GetString(),
                Printable(pc->record.installed).GetString(), Printable(WaiterOf(*pc)).GetString(),
                why.IsEmpty() ? "no reason given" : Printable(why).GetString());
        }
    }

    std::printf("\nfailing: %d\n", fleet.failingPcs);
    for (const FailureGroup& group : fleet.failing) {
        std::printf("  %s (%zu): %s\n", OutcomeName(group.outcome), group.pcs.size(),
                    group.Reason().IsEmpty() ? "no reason given"
                                             : Printable(group.Reason()).GetString());
        for (const FleetPc* pc : group.pcs) {
            const std::string failures =
                pc->record.failures > 0
                    ? ", " + std::to_string(pc->record.failures) + " failed runs"
                    : std::string();
            std::printf("    %-16s installed %-12s last start %s%s\n",
                        Printable(pc->record.computer).GetString(),
                        Printable(pc->record.installed).GetString(),
                        Printable(pc->record.lastStart).GetString(), failures.c_str());
        }
    }

    std::printf("\nstale, no start for more than %d days: %zu\n", fleet.staleDays,
                fleet.stale.size());
    for (const FleetPc* pc : fleet.stale)
        PrintPc(*pc, ("  (" + std::to_string(IdleDays(*pc)) + " days ago)").c_str());

    std::printf("\nsuspect, last start more than a day ahead of this clock: %zu\n",
                fleet.suspect.size());
    for (const FleetPc* pc : fleet.suspect)
        PrintPc(*pc, "");

    std::printf("\nunreadable: %zu\n", fleet.unreadable.size());
    for (const UnreadableRecord& record : fleet.unreadable)
        std::printf("  %-16s %s\n", Printable(record.file).GetString(), record.why);

    std::printf("\nresult: %d of %s failing, %zu behind, %zu stale, %zu unreadable, %zu "
                "suspect%s\n",
                fleet.failingPcs, Plural(fleet.pcs.size(), "PC", "PCs").GetString(),
                fleet.behind.size(), fleet.stale.size(), fleet.unreadable.size(),
                fleet.suspect.size(),
                fleet.refusal.IsEmpty() ? "" : "; the package is refused by every signed install");
}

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
    json["suspect"] = pc.suspect;
    json["launcher"] = Utf8(record.launcher);
    json["launcherVersion"] = Utf8(record.launcherVersion);
    json["windows"] = Utf8(record.windows);
    json["freeMb"] = record.freeMb;
    return json;
}

void PrintPcs(JsonWriter& out, const char* key, const std::vector<const FleetPc*>& pcs) {
    out.BeginList(key);
    for (const FleetPc* pc : pcs)
        out.Item(PcJson(*pc));
    out.EndList();
}

// The same as the text, one member and one PC at a time.
void PrintJsonOf(const Fleet& fleet) {
    JsonWriter out;
    out.Member("folder", Utf8(fleet.folder));
    out.Member("read", Utf8(fleet.made));
    out.Member("package", fleet.currentId.IsEmpty() ? Json() : Json(Utf8(fleet.currentId)));
    out.Member("packageFrom", fleet.currentId.IsEmpty()  ? Json()
                              : fleet.currentFromPackage ? Json("package")
                                                         : Json("records"));
    out.Member("refused", fleet.refusal.IsEmpty() ? Json() : Json(Utf8(fleet.refusal)));
    out.Member("staleDays", fleet.staleDays);
    out.Member("pcs", fleet.pcs.size());
    out.BeginList("installed");
    for (const InstalledCount& count : fleet.installed)
        out.Item({{"id", Utf8(*count.id)}, {"pcs", count.pcs}});
    out.EndList();
    if (fleet.currentId.IsEmpty()) {
        out.Member("admission", Json());
    } else {
        Json admission;
        admission["from"] = fleet.currentFromPackage ? "package" : "records";
        admission["target"] = Utf8(fleet.target);
        admission["admitted"] = fleet.admitted;
        admission["updated"] = fleet.updated;
        admission["waiting"] = fleet.waiting.size();
        out.Member("admission", admission);
    }
    out.BeginList("waiting");
    for (const FleetPc* pc : fleet.waiting) {
        Json item = PcJson(*pc);
        item["bucket"] = pc->bucket;
        item["why"] = Utf8(WhyWaiting(fleet, *pc));
        out.Item(item);
    }
    out.EndList();
    PrintPcs(out, "behind", fleet.behind);
    out.Member("failingPcs", fleet.failingPcs);
    out.BeginList("failing");
    for (const FailureGroup& group : fleet.failing) {
        // The group's head, then its PCs, without holding them all as JSON.
        Json head;
        head["outcome"] = OutcomeName(group.outcome);
        head["reason"] = Utf8(group.Reason());
        out.BeginItem(head);
        PrintPcs(out, "pcs", group.pcs);
        out.EndItem();
    }
    out.EndList();
    PrintPcs(out, "stale", fleet.stale);
    PrintPcs(out, "suspect", fleet.suspect);
    out.BeginList("unreadable");
    for (const UnreadableRecord& record : fleet.unreadable)
        out.Item({{"file", Utf8(record.file)}, {"why", record.why}});
    out.EndList();
    out.BeginList("records");
    for (const FleetPc& pc : fleet.pcs)
        out.Item(PcJson(pc));
    out.EndList();
    out.End();
}

// The page, written through a file beside it that takes its name once whole.
Failure WritePage(const Fleet& fleet, const CString& file) {
    ReplacingFile page(file);
    if (WriteFleetPage(
            fleet,
            [&page](const std::string& text) { return page.Write(text.data(), text.size()); }) &&
        page.Commit())
        return {};
    return {1, file + ": the page cannot be written"};
}

} // namespace

long long IdleDays(const FleetPc& pc) {
    return pc.idleSeconds / kDaySeconds;
}

CString WhyWaiting(const Fleet& fleet, const FleetPc& pc) {
    if (fleet.currentFromPackage)
        return Admit(fleet.package, pc.record.ring, pc.bucket).reason;
    return pc.record.reason;
}

bool IsFailing(StatusOutcome outcome) {
    return outcome == StatusOutcome::Pending || outcome == StatusOutcome::Refused ||
           outcome == StatusOutcome::NotWritable || outcome == StatusOutcome::Unreachable ||
           outcome == StatusOutcome::Blocked;
}

int RunStatus(const StatusArguments& arguments) {
    const Looked looked = Look(arguments);
    if (looked.failure.code != 0)
        return PrintFailure("status", looked.failure);
    const Fleet& fleet = looked.fleet;
    const Failure page =
        arguments.htmlFile ? WritePage(fleet, arguments.htmlFile->c_str()) : Failure();
    if (arguments.json)
        PrintJsonOf(fleet);
    else
        PrintText(fleet);
    if (page.code != 0)
        return PrintFailure("status", page);
    return fleet.failingPcs > 0 || !fleet.refusal.IsEmpty() ? 1 : 0;
}
