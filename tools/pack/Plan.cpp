// loader-pack plan PACKAGE_FOLDER INSTALL_FOLDER: what the launcher would do
// on its next start in INSTALL_FOLDER with PACKAGE_FOLDER as its update
// folder, from the walk the launcher itself runs, without writing anything.
#include "tools/pack/Commands.h"

#include "tools/pack/Json.h"
#include "tools/pack/Package.h"

#include <cstdio>
#include <string>

namespace {

CString Detail(const CopyEvent& event) {
    if (event.step == CopyStep::Skipped)
        return DescribeSkip(event.reason);
    if (event.step == CopyStep::FileFailed)
        return DescribeFailure(event.failure);
    return CString();
}

void PrintList(const char* name, const CString& value, const CStringArray& entries) {
    std::printf("%-12s \"%s\"   entries:", name, value.GetString());
    if (entries.GetSize() == 0)
        std::printf(" none");
    for (int i = 0; i < entries.GetSize(); ++i)
        std::printf("%s %s", i == 0 ? "" : " |", entries[i].GetString());
    std::printf("\n");
}

void ListJson(JsonWriter& json, const char* name, const CString& value,
              const CStringArray& entries) {
    json.Key(name);
    json.BeginObject();
    json.Key("value");
    json.String(value);
    json.Key("entries");
    json.BeginArray();
    for (int i = 0; i < entries.GetSize(); ++i)
        json.String(entries[i]);
    json.EndArray();
    json.EndObject();
}

void PrintText(const Package& package, const CString& install, const CString& installedId,
               const CString& verdict, bool runs, const PackagePlan& plan) {
    std::printf("%-12s %s   verid %s\n", "package:", package.updatePath.GetString(),
                package.settings.versionId.GetString());
    std::printf("%-12s %s   installed verid %s\n", "install:", install.GetString(),
                installedId.GetString());
    std::printf("%-12s %s\n", "update:", verdict.GetString());
    PrintList("files:", package.settings.files, package.files);
    PrintList("dirs:", package.settings.dirs, package.dirs);
    if (!runs)
        std::printf("A run would do this:\n");
    for (const CopyEvent& event : plan.report.Events()) {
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
    const CopyReport& report = plan.report;
    std::printf("%-12s %d new, %d replaced, %d unchanged, %d folders made, %d skipped, %d "
                "failing; %llu bytes to copy\n",
                "result:", report.Count(CopyStep::FileNew), report.Count(CopyStep::FileReplaced),
                report.Count(CopyStep::FileUnchanged), report.Count(CopyStep::FolderMade),
                report.Count(CopyStep::Skipped), report.Failures(), plan.bytes);
}

void PrintJson(const Package& package, const CString& install, const CString& installedId,
               const CString& verdict, bool runs, const PackagePlan& plan) {
    JsonWriter json;
    json.BeginObject();
    json.Key("package");
    json.String(package.updatePath);
    json.Key("packageId");
    json.String(package.settings.versionId);
    json.Key("install");
    json.String(install);
    json.Key("installedId");
    json.String(installedId);
    json.Key("runs");
    json.Bool(runs);
    json.Key("why");
    json.String(verdict);
    ListJson(json, "files", package.settings.files, package.files);
    ListJson(json, "dirs", package.settings.dirs, package.dirs);
    json.Key("entries");
    json.BeginArray();
    bool open = false;
    for (const CopyEvent& event : plan.report.Events()) {
        if (event.step == CopyStep::Entry) {
            if (open) {
                json.EndArray();
                json.EndObject();
            }
            json.BeginObject();
            json.Key("list");
            json.String(event.list);
            json.Key("entry");
            json.String(event.path);
            json.Key("steps");
            json.BeginArray();
            open = true;
            continue;
        }
        json.BeginObject();
        json.Key("step");
        json.String(DescribeStep(event.step));
        json.Key("path");
        json.String(Shown(event.path, install));
        if (!event.source.IsEmpty()) {
            json.Key("source");
            json.String(event.source);
        }
        const CString detail = Detail(event);
        if (!detail.IsEmpty()) {
            json.Key("why");
            json.String(detail);
        }
        json.EndObject();
    }
    if (open) {
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.Key("bytes");
    json.Number(static_cast<long long>(plan.bytes));
    json.Key("failing");
    json.Number(plan.report.Failures());
    json.EndObject();
    std::printf("%s\n", json.Text().c_str());
}

} // namespace

const char kPlanUsage[] = "usage: loader-pack plan PACKAGE_FOLDER INSTALL_FOLDER [--json]\n"
                          "What the launcher in INSTALL_FOLDER would do on its next start with\n"
                          "PACKAGE_FOLDER as its update folder, file by file; nothing is written.\n"
                          "Exit code 1 when steps of the run would fail.\n";

int RunPlan(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, "");
    int code = 0;
    if (ShowUsage(arguments, 2, kPlanUsage, code))
        return code;
    const PackageAtInstall look = LookAt(arguments.positional[0], arguments.positional[1]);
    const UpdateDecision decision = DecideUpdate(look.package, look.installedId);
    const bool runs = decision == UpdateDecision::Runs;
    const CString verdict = DescribeDecision(decision);
    if (arguments.json)
        PrintJson(look.package, look.install, look.installedId, verdict, runs, look.plan);
    else
        PrintText(look.package, look.install, look.installedId, verdict, runs, look.plan);
    return look.plan.report.Failures() > 0 ? 1 : 0;
}
