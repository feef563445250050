// loader-pack plan PACKAGE_FOLDER INSTALL_FOLDER: what the launcher would do
// on its next start in INSTALL_FOLDER with PACKAGE_FOLDER as its update
// folder, from the walk the launcher itself runs, without writing anything.
#include "tools/pack/Commands.h"

#include "tools/pack/Output.h"
#include "tools/pack/Package.h"

#include <cstdio>
#include <string>

namespace {

// Only a skipped step and a failed file have a reason to tell; for other steps the text is empty,
// and both outputs then leave it out.
CString Detail(const CopyEvent& event) {
    if (event.step == CopyStep::Skipped)
        return DescribeSkip(event.reason);
    if (event.step == CopyStep::FileFailed)
        return DescribeFailure(event.failure);
    return CString();
}

// Shows the setting's text beside the entries the package holds for it: entries a and b come out
// as "entries: a | b", an empty list as "entries: none".
void PrintList(const char* name, const CString& value, const CStringArray& entries) {
    std::printf("%-12s \"%s\"   entries:", name, value.GetString());
    if (entries.GetSize() == 0)
        std::printf(" none");
    for (int i = 0; i < entries.GetSize(); ++i)
        std::printf("%s %s", i == 0 ? "" : " |", entries[i].GetString());
    std::printf("\n");
}

// What plan found: the package at the install, and whether the run happens.
struct Planned {
    PackageAtInstall look;
    bool runs = false;
    CString verdict;
};

// The walk is recorded by LookAt before the decision is made and does not depend on it, so the
// plan holds its steps even when the update would not run.
Planned Plan(const PlanArguments& arguments) {
    Planned planned;
    planned.look = LookAt(arguments.packageFolder.c_str(), arguments.installFolder.c_str());
    const UpdateDecision decision = DecideUpdate(planned.look.package, planned.look.installedId);
    planned.runs = decision == UpdateDecision::Runs;
    planned.verdict = DescribeDecision(decision);
    return planned;
}

void PrintText(const Planned& planned) {
    const Package& package = planned.look.package;
    const CString& install = planned.look.install;
    PrintLookText(planned.look, 12);
    std::printf("%-12s %s\n", "update:", planned.verdict.GetString());
    PrintList("files:", package.settings.files, package.files);
    PrintList("dirs:", package.settings.dirs, package.dirs);
    // The steps are listed either way; this line keeps them from being read as what the next start
    // will do.
    if (!planned.runs)
        std::printf("A run would do this:\n");
    for (const CopyEvent& event : planned.look.plan.report.Events()) {
        // An Entry event opens a group: it is printed at the margin, and the events up to the next
        // Entry stand indented below it.
        if (event.step == CopyStep::Entry) {
            std::printf("%s \"%s\"\n", event.list.GetString(), event.path.GetString());
            continue;
        }
        CString line = Shown(event.path, install);
        if (event.step == CopyStep::FolderMade)
            line += "\\";
        const CString detail = Detail(event);
        if (!detail.IsEmpty())
            line += ": " + detail;
        std::printf("  %-10s %s\n", DescribeStep(event.step), line.GetString());
    }
    const PackagePlan& plan = planned.look.plan;
    const CopyReport& report = plan.report;
    std::printf("%-12s %d new, %d replaced, %d unchanged, %d folders made, %d skipped, %d "
                "failing; %llu bytes to copy\n",
                "result:", report.Count(CopyStep::FileNew), report.Count(CopyStep::FileReplaced),
                report.Count(CopyStep::FileUnchanged), report.Count(CopyStep::FolderMade),
                report.Count(CopyStep::Skipped), report.Failures(), plan.bytes);
}

Json ListJson(const CString& value, const CStringArray& entries) {
    Json list;
    list["value"] = Utf8(value);
    list["entries"] = Json::array();
    for (int i = 0; i < entries.GetSize(); ++i)
        list["entries"].push_back(Utf8(entries[i]));
    return list;
}

// Gives the same findings as PrintText, but turns the flat list of events into a tree, with the
// steps of each entry inside it.
Json JsonOf(const Planned& planned) {
    const Package& package = planned.look.package;
    const PackagePlan& plan = planned.look.plan;
    Json json = LookJson(planned.look);
    json["runs"] = planned.runs;
    json["why"] = Utf8(planned.verdict);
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
            // The array stores a copy, so steps must point into that copy; a step added to the
            // local entry after this would be lost.
            entries.push_back(entry);
            // The pointer is good only until entries grows again. That happens at the next Entry
            // event, which sets it anew before another step is added.
            steps = &entries.back()["steps"];
            continue;
        }
        Json step;
        step["step"] = DescribeStep(event.step);
        step["path"] = Utf8(Shown(event.path, planned.look.install));
        // The keys "source" and "why" are there only when they have a text, so a reader of the
        // output must allow for their absence.
        if (!event.source.IsEmpty())
            step["source"] = Utf8(event.source);
        const CString detail = Detail(event);
        if (!detail.IsEmpty())
            step["why"] = Utf8(detail);
        steps->push_back(step);
    }
    // This copies the list, so it has to wait until the loop has added every step.
    json["entries"] = entries;
    json["bytes"] = plan.bytes;
    json["failing"] = plan.report.Failures();
    return json;
}

} // namespace

int RunPlan(const PlanArguments& arguments) {
    const Planned planned = Plan(arguments);
    if (arguments.json)
        PrintJson(JsonOf(planned));
    else
        PrintText(planned);
    // The exit code follows from the failing steps alone: a plan whose update would not run still
    // gives 1 when its walk holds a failure.
    return planned.look.plan.report.Failures() > 0 ? 1 : 0;
}
