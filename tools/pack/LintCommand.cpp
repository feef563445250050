// loader-pack lint PACKAGE_FOLDER [--install-folder PATH]: the pitfalls of a
// package, each with what the launcher will do.
#include "tools/pack/Commands.h"

#include "system/PathStrings.h"
#include "tools/pack/Lint.h"
#include "tools/pack/Output.h"
#include "tools/pack/Package.h"

#include <cstdio>

namespace {

struct Linted {
    CString package;
    CString install;
    std::vector<Finding> findings;
    int counts[3] = {}; // by severity: errors, warnings, notes
};

// Where a package is thought to land without --install-folder: a program
// folder named after the update folder.
CString TypicalInstallFolder(const CString& packageFolder) {
    return "C:\\Program Files\\" + LastPathComponent(packageFolder);
}

Linted Lint(const LintArguments& arguments) {
    Linted linted;
    linted.package = FullFolder(arguments.packageFolder.c_str());
    linted.install = arguments.installFolder ? FullFolder(arguments.installFolder->c_str())
                                             : TypicalInstallFolder(linted.package);
    linted.findings = LintPackage(linted.package, linted.install);
    // Given an install, its own settings are read as well, as the launcher reads them.
    if (arguments.installFolder) {
        const std::vector<Finding> installed = LintInstalledSettings(linted.install);
        linted.findings.insert(linted.findings.end(), installed.begin(), installed.end());
    }
    for (const Finding& finding : linted.findings)
        ++linted.counts[static_cast<int>(finding.severity)];
    return linted;
}

void PrintText(const Linted& linted) {
    std::printf("lint %s (installed in %s)\n", linted.package.GetString(),
                linted.install.GetString());
    for (const Finding& finding : linted.findings)
        std::printf("%-8s %s: %s; the launcher %s\n", SeverityName(finding.severity),
                    finding.subject.GetString(), finding.problem.GetString(),
                    finding.consequence.GetString());
    std::printf("errors: %d, warnings: %d, notes: %d\n", linted.counts[0], linted.counts[1],
                linted.counts[2]);
}

Json JsonOf(const Linted& linted) {
    Json findings = Json::array();
    for (const Finding& finding : linted.findings) {
        Json item;
        item["severity"] = SeverityName(finding.severity);
        item["subject"] = Utf8(finding.subject);
        item["problem"] = Utf8(finding.problem);
        item["launcher"] = Utf8(finding.consequence);
        findings.push_back(item);
    }
    Json json;
    json["package"] = Utf8(linted.package);
    json["installFolder"] = Utf8(linted.install);
    json["findings"] = findings;
    json["errors"] = linted.counts[0];
    json["warnings"] = linted.counts[1];
    json["notes"] = linted.counts[2];
    return json;
}

} // namespace

int RunLint(const LintArguments& arguments) {
    const Linted linted = Lint(arguments);
    if (arguments.json)
        PrintJson(JsonOf(linted));
    else
        PrintText(linted);
    return linted.counts[0] > 0 ? 1 : 0;
}
