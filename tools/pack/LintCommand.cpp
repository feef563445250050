// loader-pack lint PACKAGE_FOLDER [--install-folder PATH]: the pitfalls of a
// package, each with what the launcher will do.
#include "tools/pack/Commands.h"

#include "system/PathStrings.h"
#include "tools/pack/Json.h"
#include "tools/pack/Lint.h"
#include "tools/pack/Package.h"

#include <cstdio>

namespace {

// Where a package is thought to land without --install-folder: a program
// folder named after the update folder.
CString TypicalInstallFolder(const CString& packageFolder) {
    return "C:\\Program Files\\" + LastPathComponent(packageFolder);
}

} // namespace

const char kLintUsage[] =
    "usage: loader-pack lint PACKAGE_FOLDER [--install-folder PATH] [--json]\n"
    "The pitfalls of a package: errors, warnings and notes, each with what\n"
    "the launcher will do. Paths are checked for the 259-byte limit under\n"
    "PATH (default: C:\\Program Files\\ and the package folder's name).\n"
    "Exit code 1 when it finds errors.\n";

int RunLint(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, "--install-folder");
    int code = 0;
    if (ShowUsage(arguments, 1, kLintUsage, code))
        return code;
    const CString package = FullFolder(arguments.positional[0]);
    const CString install = arguments.installFolder != nullptr ? FullFolder(arguments.installFolder)
                                                               : TypicalInstallFolder(package);
    const std::vector<Finding> findings = LintPackage(package, install);
    int counts[3] = {};
    for (const Finding& finding : findings)
        ++counts[static_cast<int>(finding.severity)];

    if (arguments.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("package");
        json.String(package);
        json.Key("installFolder");
        json.String(install);
        json.Key("findings");
        json.BeginArray();
        for (const Finding& finding : findings) {
            json.BeginObject();
            json.Key("severity");
            json.String(SeverityName(finding.severity));
            json.Key("subject");
            json.String(finding.subject);
            json.Key("problem");
            json.String(finding.problem);
            json.Key("launcher");
            json.String(finding.consequence);
            json.EndObject();
        }
        json.EndArray();
        json.Key("errors");
        json.Number(counts[0]);
        json.Key("warnings");
        json.Number(counts[1]);
        json.Key("notes");
        json.Number(counts[2]);
        json.EndObject();
        std::printf("%s\n", json.Text().c_str());
    } else {
        std::printf("lint %s (installed in %s)\n", package.GetString(), install.GetString());
        for (const Finding& finding : findings)
            std::printf("%-8s %s: %s; the launcher %s\n", SeverityName(finding.severity),
                        finding.subject.GetString(), finding.problem.GetString(),
                        finding.consequence.GetString());
        std::printf("errors: %d, warnings: %d, notes: %d\n", counts[0], counts[1], counts[2]);
    }
    return counts[0] > 0 ? 1 : 0;
}
