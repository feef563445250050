// loader-pack verify PACKAGE_FOLDER INSTALL_FOLDER: does the install hold
// what the package delivers (size and SHA-256 of every file), and was the
// package's id recorded over a partial install?
#include "tools/pack/Commands.h"

#include "update/package/FileArrival.h"
#include "tools/pack/Json.h"
#include "tools/pack/Package.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Difference {
    CString path; // relative to the install folder
    CString what; // "missing", "differs", ...
};

} // namespace

const char kVerifyUsage[] =
    "usage: loader-pack verify PACKAGE_FOLDER INSTALL_FOLDER [--json]\n"
    "Compares what the package delivers with what the install folder holds\n"
    "(size and SHA-256) and the recorded id. Exit code 1 when the install\n"
    "is not complete.\n";

int RunVerify(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, "");
    int code = 0;
    if (ShowUsage(arguments, 2, kVerifyUsage, code))
        return code;
    const PackageAtInstall look = LookAt(arguments.positional[0], arguments.positional[1]);
    const Package& package = look.package;
    const CString& install = look.install;
    const CString& installedId = look.installedId;
    const PackagePlan& plan = look.plan;

    // The file that lands last under a name is the one that counts.
    std::map<std::string, CString> delivered;
    for (const CopyEvent& event : plan.report.Events()) {
        if (event.step == CopyStep::FileNew || event.step == CopyStep::FileReplaced ||
            event.step == CopyStep::FileUnchanged)
            delivered[event.path.GetString()] = event.source;
    }
    std::vector<Difference> differences;
    int equal = 0;
    for (const auto& file : delivered) {
        const CString destination = file.first.c_str();
        FileContent wanted;
        if (!ReadFileContent(file.second, wanted)) {
            differences.push_back({Shown(destination, install), "cannot be read in the package"});
            continue;
        }
        switch (JudgeArrival(destination, wanted)) {
        case Arrival::Whole:
            ++equal;
            break;
        case Arrival::Missing:
            differences.push_back({Shown(destination, install), "missing"});
            break;
        case Arrival::DiffersInSize:
            differences.push_back({Shown(destination, install), "differs in size"});
            break;
        case Arrival::Differs:
            differences.push_back({Shown(destination, install), "differs"});
            break;
        }
    }
    const bool complete = differences.empty() && plan.report.Failures() == 0;
    const bool recorded = package.settings.versionId == installedId;
    const char* result = complete ? (recorded ? "complete, and its id is recorded"
                                              : "complete; its id is not recorded yet")
                                  : (recorded ? "PARTIAL, and its id was recorded over it"
                                              : "partial; its id is not recorded");
    if (arguments.json) {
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
        json.Key("files");
        json.Number(static_cast<long long>(delivered.size()));
        json.Key("equal");
        json.Number(equal);
        json.Key("differences");
        json.BeginArray();
        for (const Difference& difference : differences) {
            json.BeginObject();
            json.Key("path");
            json.String(difference.path);
            json.Key("what");
            json.String(difference.what);
            json.EndObject();
        }
        json.EndArray();
        json.Key("complete");
        json.Bool(complete);
        json.Key("recorded");
        json.Bool(recorded);
        json.Key("recordedOverPartial");
        json.Bool(recorded && !complete);
        json.EndObject();
        std::printf("%s\n", json.Text().c_str());
    } else {
        std::printf("%-10s %s   verid %s\n", "package:", package.updatePath.GetString(),
                    package.settings.versionId.GetString());
        std::printf("%-10s %s   installed verid %s\n", "install:", install.GetString(),
                    installedId.GetString());
        std::printf("%-10s %zu delivered, %d equal, %zu differ\n", "files:", delivered.size(),
                    equal, differences.size());
        for (const Difference& difference : differences)
            std::printf("  %-16s %s\n", difference.what.GetString(), difference.path.GetString());
        std::printf("%-10s the install is %s\n", "result:", result);
    }
    return complete ? 0 : 1;
}
