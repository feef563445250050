// loader-pack plan [PACKAGE_FOLDER] INSTALL_FOLDER: what the launcher in
// INSTALL_FOLDER would do on its next start, from its installed settings as
// it reads them and the walk it runs, without writing anything.
#include "tools/pack/base/Commands.h"

#include "settings/DeliveredSettings.h"
#include "system/FileIdentity.h"
#include "system/FileInfo.h"
#include "system/PathStrings.h"
#include "system/SessionInfo.h"
#include "tools/pack/base/Output.h"
#include "tools/pack/base/Package.h"
#include "tools/pack/read/PcAdmission.h"
#include "update/copy/FileArrival.h"
#include "update/package/SignedPackage.h"
#include "update/prune/PrunePlan.h"
#include "update/run/SourceChoice.h"
#include "web/WebAddress.h"

#include <cstdio>
#include <string>

namespace {

// Only a skipped or failed step has a reason. The empty string for all others is what PrintWalk
// and JsonOf test before they add one.
CString Detail(const CopyEvent& event) {
    if (event.step == CopyStep::Skipped)
        return DescribeSkip(event.reason);
    if (event.step == CopyStep::FileFailed)
        return DescribeFailure(event.failure);
    return CString();
}

// Shows the value as written beside the entries it was split into, so that a difference between
// the two can be seen. Entries a and b end the line with "entries: a | b", an empty list with
// "entries: none".
void PrintList(const char* name, const CString& value, const CStringArray& entries) {
    std::printf("%-12s \"%s\"   entries:", name, value.GetString());
    if (entries.GetSize() == 0)
        std::printf(" none");
    for (int i = 0; i < entries.GetSize(); ++i)
        std::printf("%s %s", i == 0 ? "" : " |", entries[i].GetString());
    std::printf("\n");
}

// How the next start ends for the update: the first two leave the install
// as it is by design, the next four do not complete it, the last lands.
enum class Outcome { NoUpdate, Waiting, Unreachable, Refused, NotWritable, Fails, Completes };

// The short words of the JSON field "outcome"; OutcomeText has the sentences for the text output.
// Scripts that read the JSON depend on these words staying as they are.
const char* OutcomeKey(Outcome outcome) {
    switch (outcome) {
    case Outcome::NoUpdate:
        return "no update";
    case Outcome::Waiting:
        return "waiting";
    case Outcome::Unreachable:
        return "unreachable";
    case Outcome::Refused:
        return "refused";
    case Outcome::NotWritable:
        return "not writable";
    case Outcome::Fails:
        return "fails";
    case Outcome::Completes:
        return "completes";
    }
    return "?";
}

// What plan found: the package at the install, whether the run happens, and
// whether it would land.
struct Planned {
    PackageAtInstall look;
    bool packageNamed = false; // on the command line, not by the installed settings
    // Stays true when no package was named. False adds a warning and shows in the JSON, but has no
    // part in the outcome.
    bool packageIsUpdatePath = true;
    // Says only that an update is due. It stays true for a package that is then refused, or that
    // does not admit this PC.
    bool runs = false;
    CString verdict;
    PcAdmission admission; // of the computer and ring asked about
    // Set only when Plan gets as far as the signature, so false can mean no public key or an
    // earlier end.
    bool signatureChecked = false;
    CString refusal;
    // Refused before the walk: rings, rollout and the folder were not judged.
    bool refusedBySettings = false;
    // Measured at the very end of Plan; a plan that returns earlier still holds this starting
    // value.
    bool writable = true;
    unsigned long writeError = 0;
    Outcome outcome = Outcome::NoUpdate;
    CString unreachable; // why the launcher would find no package to read
};

// Makes two addresses that differ only in a final slash compare as equal: "app" becomes "app/",
// and "app/" stays as it is. An empty address becomes "/".
CString WithSlash(const CString& address) {
    const int length = address.GetLength();
    return length > 0 && address[length - 1] == '/' ? address : address + "/";
}

// Whether address is one of the sources the installed settings name.
bool NamesSource(const InstalledSettings& installed, const CString& address) {
    for (const UpdateSource& source : installed.sources)
        if (source.web && FoldedPath(WithSlash(source.location)) == FoldedPath(WithSlash(address)))
            return true;
    return false;
}

// The files a run downloads from a web server: each new or replaced one.
int Downloads(const PackageAtInstall& look) {
    // Unchanged files are not fetched, so 3 new, 2 replaced and 40 unchanged files give 5. A
    // package in a folder gives 0.
    return look.web ? look.plan.report.Count(CopyStep::FileNew) +
                          look.plan.report.Count(CopyStep::FileReplaced)
                    : 0;
}

// What a package with prune would remove once it landed: the files the
// install's record names and the walk does not deliver, while they hold what
// was recorded (an edited one is kept).
struct Removals {
    // False when the package does not ask for pruning or was not walked; the note and both lists
    // are then empty.
    bool prune = false;
    CString note; // why nothing would be removed
    std::vector<CString> removed;
    std::vector<CString> edited;
};

// Works out the removals without deleting anything: the record of the last delivery is held
// against what this walk delivers, ChoosePrunes picks the candidates, and the disk then decides
// which of them would go and which would stay.
Removals RemovalsOf(const PackageAtInstall& look) {
    Removals removals;
    // The walk is needed because the delivered paths below come from its report; without one there
    // is nothing to hold the record against.
    removals.prune = look.walked && look.package.settings.prune;
    if (!removals.prune)
        return removals;
    DeliveredRecord before;
    // Both ways of having no record leave the lists empty but keep prune true, so the output can
    // still say why nothing goes.
    switch (ReadDeliveredRecord(look.install, before)) {
    case DeliveredRead::Missing:
        removals.note = "no record of what the last package delivered: nothing removed";
        return removals;
    case DeliveredRead::Unusable:
        removals.note =
            "the record of what the last package delivered cannot be read: nothing removed";
        return removals;
    case DeliveredRead::Read:
        break;
    }
    PruneInputs inputs;
    inputs.before = before;
    inputs.delivered = DeliveredPaths(look.plan.report, look.install);
    CString settings;
    // The installed settings file is handed over as one to keep, by its path relative to the
    // install folder. If it has no such path, nothing is added.
    if (RelativePath(FullPathOf(look.installed.file), look.install, settings))
        inputs.kept.push_back(settings);
    for (const DeliveredFile& file : ChoosePrunes(inputs).files) {
        // Recorded paths are relative and joined without a separator, so look.install has to end
        // with a backslash.
        const CString path = look.install + file.path;
        const Arrival arrival = JudgeArrival(path, {file.size, file.sha256});
        // A file that still matches the recorded size and SHA-256 would go. One already missing
        // lands in neither list, and anything else counts as edited. Of three candidates, one
        // intact, one changed and one gone, this gives 1 removed and 1 kept.
        if (arrival == Arrival::Whole)
            removals.removed.push_back(path);
        else if (arrival != Arrival::Missing)
            removals.edited.push_back(path);
    }
    return removals;
}

// Runs the checks in a fixed order and returns at the first that settles the outcome: folders,
// reachability, whether an update is due, the web rules, the signed settings, admission, and last
// the signed walk with the write test. Fields belonging to later checks keep their starting values
// after an early return, so a new check has to be placed with care. A failure code other than 0
// means that the plan was not made.
Planned Plan(const PlanArguments& arguments, Failure& failure) {
    Planned planned;
    const CString install = FullFolder(arguments.installFolder.c_str());
    // An empty message means the folder is there. The install comes first, so when it is missing
    // the package argument is not looked at and only one problem is reported.
    failure.message = MissingFolder("INSTALL_FOLDER", install);
    CString named;
    planned.packageNamed = arguments.packageFolder.has_value();
    const bool namedAddress =
        planned.packageNamed && LooksLikeWebAddress(arguments.packageFolder->c_str());
    if (failure.message.IsEmpty() && namedAddress) {
        // An address is taken as written and not tested here; a server that cannot be read shows
        // up later as unreachable.
        named = arguments.packageFolder->c_str();
    } else if (failure.message.IsEmpty() && planned.packageNamed) {
        named = FullFolder(arguments.packageFolder->c_str());
        failure.message = MissingFolder("PACKAGE_FOLDER", named);
    }
    if (!failure.message.IsEmpty()) {
        failure.code = 2;
        return planned;
    }
    // A null pointer stands for no package on the command line, which leaves the choice to the
    // installed settings.
    planned.look = LookAt(install, planned.packageNamed ? &named : nullptr);
    // This refers into planned.look, so look must not be replaced while the rest of the function
    // runs.
    const InstalledSettings& installed = planned.look.installed;
    // The launcher reads the update path as written; where that leads is
    // what a named folder is compared with.
    planned.packageIsUpdatePath =
        !planned.packageNamed ||
        (namedAddress ? NamesSource(installed, named)
                      : !installed.updatePath.IsEmpty() &&
                            SamePath(FullFolder(installed.updatePath), named));

    const UpdateDecision decision = DecideUpdate(planned.look.package, planned.look.installedId);
    planned.runs = decision == UpdateDecision::Runs;
    planned.verdict = DescribeDecision(decision);
    // Told whether an update is due or not: a publisher asks about a PC
    // through any install that reads the package.
    planned.admission =
        AdmitPc(planned.look.package.settings,
                arguments.computer ? CString(arguments.computer->c_str()) : ComputerName(),
                arguments.ring ? CString(arguments.ring->c_str()) : installed.ring);
    // Null for a package in a folder, which then passes over the web checks below.
    const WebRead* web = planned.look.web.get();
    // Tested before the decision, because a package that could not be read would otherwise end as
    // a plain "no update" and hide the reason.
    if (!planned.look.unreachable.IsEmpty()) {
        planned.outcome = Outcome::Unreachable;
        planned.unreachable = planned.look.unreachable;
        return planned;
    }
    // The outcome keeps its starting value, NoUpdate.
    if (!planned.runs)
        return planned;
    // Over the web, as the launcher reads it: plain http only for a signed
    // package, then the signature or the index, each of which may not answer.
    if (web != nullptr) {
        // The address judged is the source that was read or, where none is recorded, the package's
        // own path.
        planned.refusal = PlainHttpRefusal(
            *web->web,
            planned.look.source.IsEmpty() ? planned.look.package.updatePath : planned.look.source,
            installed);
        if (!planned.refusal.IsEmpty()) {
            // Marked like a refused signature, so that JsonOf gives null for both "admitted" and
            // "writable".
            planned.refusedBySettings = true;
            planned.outcome = Outcome::Refused;
            return planned;
        }
        // A web problem without the refused mark means that the server did not deliver, which ends
        // the plan here. One with the mark is carried on and becomes the refusal near the end,
        // unless another check has given its own by then.
        if (!web->problem.IsEmpty() && !web->refused) {
            planned.outcome = Outcome::Unreachable;
            planned.unreachable = web->problem;
            return planned;
        }
    }
    // As the launcher does: on a signed install the signature decides first,
    // and a package refused is not copied at all; then a PC the package does
    // not admit goes no further.
    const PackagePlan& plan = planned.look.plan;
    planned.signatureChecked = installed.hasPublicKey;
    // Declared outside the block because both signature steps share it: the settings are judged
    // first, and the same check then goes on to the walk.
    PackageCheck check;
    if (planned.signatureChecked) {
        check = CheckSignedSettings(planned.look.package, installed);
        if (!check.accepted) {
            planned.refusal = check.refusal;
            planned.refusedBySettings = true;
            planned.outcome = Outcome::Refused;
            return planned;
        }
    }
    // Admission stands between the two signature steps: rings and rollout count only once the
    // settings holding them have been accepted, and a waiting PC needs no verdict on the files.
    if (!planned.admission.admission.admitted) {
        planned.outcome = Outcome::Waiting;
        return planned;
    }
    if (planned.signatureChecked) {
        // A refusal here leaves refusedBySettings false, since the settings were accepted and the
        // admission drawn from them still holds and is shown.
        CheckSignedWalk(planned.look.package, plan.report, check);
        if (!check.accepted)
            planned.refusal = check.refusal;
    }
    // The first refusal found is kept; the web's own problem only fills the gap.
    if (web != nullptr && planned.refusal.IsEmpty() && !web->problem.IsEmpty())
        planned.refusal = web->problem;
    // Tested even when the package is already refused, so that the output can show both obstacles
    // at once.
    planned.writable = CanWriteIn(install, planned.writeError);
    // The order sets which obstacle names the outcome: a refusal comes before a folder that cannot
    // be written to, and that before failing steps. A refused package with 3 failing steps is
    // reported as refused.
    planned.outcome = !planned.refusal.IsEmpty()   ? Outcome::Refused
                      : !planned.writable          ? Outcome::NotWritable
                      : plan.report.Failures() > 0 ? Outcome::Fails
                                                   : Outcome::Completes;
    return planned;
}

CString OutcomeText(const Planned& planned) {
    // Used by the two cases that hold a number; both texts stay well below 128 characters even
    // with the longest number, and snprintf would cut rather than overrun.
    char text[128];
    switch (planned.outcome) {
    case Outcome::NoUpdate:
        return "no update: the program starts as it is";
    case Outcome::Waiting:
        return "waiting: the package does not admit this PC; it keeps its version and shows no "
               "box";
    case Outcome::Unreachable:
        return "unreachable: " + planned.unreachable + "; the program starts as it is";
    case Outcome::Refused:
        return "the package is refused: nothing is copied, the id is not recorded";
    case Outcome::NotWritable:
        std::snprintf(text, sizeof(text),
                      "not completed: no file can be made in the install folder (error %lu)",
                      planned.writeError);
        return text;
    case Outcome::Fails:
        std::snprintf(text, sizeof(text),
                      "not completed: %d steps would fail; the next start tries again",
                      planned.look.plan.report.Failures());
        return text;
    case Outcome::Completes:
        return "completed, verid " + planned.look.package.settings.versionId + " recorded";
    }
    return "?";
}

void PrintUpdatePath(const Planned& planned) {
    const InstalledSettings& installed = planned.look.installed;
    // Four cases, from the most to the least that is known: a path in use, sources without such a
    // path (shown as written), no settings file at all, and a settings file without the key. The
    // order matters, as the last two messages hold only when there are no sources.
    if (!installed.updatePath.IsEmpty())
        std::printf("%-12s %s\n", "updatepath:", installed.updatePath.GetString());
    else if (!installed.sources.empty())
        std::printf("%-12s %s\n", "updatepath:", installed.updatePathAsWritten.GetString());
    else if (KindOf(installed.file) == PathKind::Missing)
        std::printf("%-12s none: there is no %s\n", "updatepath:", installed.file.GetString());
    else
        std::printf("%-12s none: %s names no updatepath\n",
                    "updatepath:", installed.file.GetString());
    if (!planned.look.source.IsEmpty())
        std::printf("%-12s %s\n", "source:", planned.look.source.GetString());
    if (!planned.packageIsUpdatePath)
        std::printf("%-12s the launcher here updates from its updatepath, not from %s\n",
                    "warning:",
                    planned.look.web ? planned.look.source.GetString()
                                     : planned.look.package.updatePath.GetString());
}

// Prints the walk's events in the order they were recorded, then the totals from the same report.
// It relies on each list entry coming before the steps that belong to it.
void PrintWalk(const Planned& planned) {
    const Package& package = planned.look.package;
    const CString& install = planned.look.install;
    PrintList("files:", package.settings.files, package.files);
    PrintList("dirs:", package.settings.dirs, package.dirs);
    const std::vector<CopyEvent>& events = planned.look.plan.report.Events();
    // The steps come from a walk made whether or not the next start would copy. This heading marks
    // them as hypothetical when no update is due or the PC has to wait.
    if ((!planned.runs || planned.outcome == Outcome::Waiting) && !events.empty())
        std::printf("A run would do this:\n");
    for (const CopyEvent& event : events) {
        // An entry is printed at the margin as a heading; the steps after it are indented below.
        if (event.step == CopyStep::Entry) {
            std::printf("%s \"%s\"\n", event.list.GetString(), event.path.GetString());
            continue;
        }
        CString line = Shown(event.path, install);
        // The trailing backslash tells a folder from a file.
        if (event.step == CopyStep::FolderMade)
            line += "\\";
        const CString detail = Detail(event);
        if (!detail.IsEmpty())
            line += ": " + detail;
        std::printf("  %-11s %s\n", DescribeStep(event.step), line.GetString());
    }
    const PackagePlan& plan = planned.look.plan;
    const CopyReport& report = plan.report;
    // The line is left open after the last semicolon; one of the two branches below finishes it
    // with the amount to download or to copy.
    std::printf("%-12s %d new, %d replaced, %d unchanged, %d folders made, %d skipped, %d "
                "failing; ",
                "result:", report.Count(CopyStep::FileNew), report.Count(CopyStep::FileReplaced),
                report.Count(CopyStep::FileUnchanged), report.Count(CopyStep::FolderMade),
                report.Count(CopyStep::Skipped), report.Failures());
    if (planned.look.web)
        std::printf("%d files, %llu bytes to download\n", Downloads(planned.look), plan.bytes);
    else
        std::printf("%llu bytes to copy\n", plan.bytes);
}

void PrintText(const Planned& planned) {
    PrintLookText(planned.look, 12);
    PrintUpdatePath(planned);
    std::printf("%-12s %s\n", "update:", planned.verdict.GetString());
    if (planned.refusedBySettings)
        std::printf("%-12s not judged: the signature refuses the package\n", "admission:");
    else if (planned.admission.known)
        std::printf(
            "%-12s %s\n", "admission:",
            DescribeAdmission(planned.admission, planned.look.package.settings).GetString());
    if (planned.refusedBySettings) {
        std::printf("%-12s checked, REFUSED: %s\n", "signature:", planned.refusal.GetString());
    } else if (planned.runs && planned.outcome != Outcome::Waiting) {
        if (!planned.signatureChecked)
            std::printf("%-12s not checked (no publickey)\n", "signature:");
        else if (planned.refusal.IsEmpty())
            std::printf("%-12s checked, accepted\n", "signature:");
        else
            std::printf("%-12s checked, REFUSED: %s\n", "signature:", planned.refusal.GetString());
        if (planned.writable)
            std::printf("%-12s yes\n", "writable:");
        else
            std::printf("%-12s NO (error %lu)\n", "writable:", planned.writeError);
    }
    if (planned.look.walked)
        PrintWalk(planned);
    // This depends on the walk and not on the outcome, so removals are listed, like the steps
    // above, even when the next start would not run the update.
    const Removals removals = RemovalsOf(planned.look);
    for (const CString& path : removals.removed)
        std::printf("  %-11s %s\n", "removed", Shown(path, planned.look.install).GetString());
    for (const CString& path : removals.edited)
        std::printf("  %-11s %s: changed since its package placed it\n", "kept",
                    Shown(path, planned.look.install).GetString());
    // Without prune the line is left out. With it, a note on the record takes the place of the
    // counts. The string built for the counts lives until the printf call has ended, so its
    // c_str() can be passed directly.
    if (removals.prune)
        std::printf("%-12s %s\n", "prune:",
                    !removals.note.IsEmpty()
                        ? removals.note.GetString()
                        : (std::to_string(removals.removed.size()) + " removed, " +
                           std::to_string(removals.edited.size()) + " kept (edited)")
                              .c_str());
    std::printf("%-12s %s\n", "outcome:", OutcomeText(planned).GetString());
}

// The entries are created as an array first, so a list without entries comes out as [] and not as
// null.
Json ListJson(const CString& value, const CStringArray& entries) {
    Json list;
    list["value"] = Utf8(value);
    list["entries"] = Json::array();
    for (int i = 0; i < entries.GetSize(); ++i)
        list["entries"].push_back(Utf8(entries[i]));
    return list;
}

// The fields set here at the top level are written for every outcome, with null where one does not
// apply, so a reader need not test whether they exist. Within a step, "source" and "why" are left
// out when empty.
Json JsonOf(const Planned& planned) {
    const Package& package = planned.look.package;
    const PackagePlan& plan = planned.look.plan;
    Json json = LookJson(planned.look);
    json["updatePath"] = Utf8(planned.look.installed.updatePath);
    json["source"] = planned.look.source.IsEmpty() ? Json() : Json(Utf8(planned.look.source));
    json["unreachable"] = planned.unreachable.IsEmpty() ? Json() : Json(Utf8(planned.unreachable));
    json["packageIsUpdatePath"] = planned.packageIsUpdatePath;
    json["runs"] = planned.runs;
    json["why"] = Utf8(planned.verdict);
    const PcAdmission& pc = planned.admission;
    json["computer"] = Utf8(pc.computer);
    json["ring"] = Utf8(pc.ring);
    // An admission counts as judged only when an id was read and the package was not refused
    // beforehand; otherwise "admitted" and "reason" are both null. The bucket is given either way.
    const bool judged = pc.known && !planned.refusedBySettings;
    json["admitted"] = judged ? Json(pc.admission.admitted) : Json();
    json["bucket"] = pc.admission.bucket;
    json["reason"] = judged && !pc.admission.admitted ? Json(Utf8(pc.admission.reason)) : Json();
    json["signatureChecked"] = planned.signatureChecked;
    json["refusal"] = planned.refusal.IsEmpty() ? Json() : Json(Utf8(planned.refusal));
    const bool checked =
        planned.runs && planned.outcome != Outcome::Waiting && !planned.refusedBySettings;
    json["writable"] = checked ? Json(planned.writable) : Json();
    json["files"] = ListJson(package.settings.files, package.files);
    json["dirs"] = ListJson(package.settings.dirs, package.dirs);
    Json entries = Json::array();
    // Each entry holds the steps that follow it; a step before any entry
    // would stand in the list itself.
    Json* steps = &entries;
    for (const CopyEvent& event : plan.report.Events()) {
        if (event.step == CopyStep::Entry) {
            Json entry;
            entry["list"] = Utf8(event.list);
            entry["entry"] = Utf8(event.path);
            entry["steps"] = Json::array();
            entries.push_back(entry);
            // Taken after push_back, because the list holds its own copy of the entry and steps
            // must go into that one. Adding an entry may move the earlier ones in memory, which
            // does no harm since the pointer is set anew each time.
            steps = &entries.back()["steps"];
            continue;
        }
        Json step;
        step["step"] = DescribeStep(event.step);
        step["path"] = Utf8(Shown(event.path, planned.look.install));
        if (!event.source.IsEmpty())
            step["source"] = Utf8(event.source);
        const CString detail = Detail(event);
        if (!detail.IsEmpty())
            step["why"] = Utf8(detail);
        steps->push_back(step);
    }
    // Copied into the result only after the loop, as the steps are added through a pointer into
    // the local list.
    json["entries"] = entries;
    json["bytes"] = plan.bytes;
    // Null for a package in a folder, which sets it apart from the 0 of a web package with nothing
    // to fetch.
    json["downloads"] = planned.look.web ? Json(Downloads(planned.look)) : Json();
    json["failing"] = plan.report.Failures();
    const Removals removals = RemovalsOf(planned.look);
    Json removed = Json::array();
    for (const CString& path : removals.removed)
        removed.push_back(Utf8(Shown(path, planned.look.install)));
    Json kept = Json::array();
    for (const CString& path : removals.edited)
        kept.push_back(Utf8(Shown(path, planned.look.install)));
    json["prune"] = removals.prune;
    json["removed"] = removed;
    json["keptEdited"] = kept;
    json["outcome"] = OutcomeKey(planned.outcome);
    return json;
}

} // namespace

// Ends with 0 when the next start would go as intended and 1 when the update is unreachable,
// refused, not writable or failing. Missing folders go through PrintFailure instead.
int RunPlan(const PlanArguments& arguments) {
    Failure failure;
    const Planned planned = Plan(arguments, failure);
    // Has to come before any printing, since a plan with a failure code was given up before the
    // install was looked at.
    if (failure.code != 0)
        return PrintFailure("plan", failure);
    if (arguments.json)
        PrintJson(JsonOf(planned));
    else
        PrintText(planned);
    // A waiting PC is the publisher's choice, as equal ids are, not a fault of
    // the install.
    const bool fine = planned.outcome == Outcome::NoUpdate || planned.outcome == Outcome::Waiting ||
                      planned.outcome == Outcome::Completes;
    return fine ? 0 : 1;
}
