// loader-pack lint PACKAGE_FOLDER [--install-folder PATH]: the pitfalls of a
// package, each with what the launcher will do.
#include "tools/pack/base/Commands.h"

#include "settings/InstalledSettings.h"
#include "settings/SettingsFile.h"
#include "system/PathStrings.h"
#include "system/TextFile.h"
#include "tools/pack/read/Lint.h"
#include "tools/pack/base/Output.h"
#include "tools/pack/base/Package.h"
#include "tools/pack/base/WebRead.h"
#include "update/package/PackageManifest.h"
#include "web/WebAddress.h"

#include <cstdio>
#include <string>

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

// The same for an address: its last step names the program.
CString TypicalInstallFolderOf(const CString& address) {
    std::string text = address.GetString();
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const std::string::size_type slash = text.find_last_of('/');
    const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    return "C:\\Program Files\\" + CString(last.c_str()) + "\\";
}

// A package on a web server, read as a launcher with the install's settings
// (without one, none: the index lists it) reads it; its options.ini is
// linted from a copy of what the server sent.
std::vector<Finding> LintWebPackage(const CString& address, const CString& install) {
    const InstalledSettings installed = ReadInstalledSettings(InstalledSettingsPath(install));
    WebRead web;
    Package package;
    CString why;
    std::vector<Finding> findings;
    if (!ReadWebSettings(web, address, installed.webTimeoutSeconds * 1000, package, why)) {
        findings.push_back({Severity::Error, kSettingsFileName,
                            "the package's options.ini cannot be read: " + why,
                            "finds no package there: its start ends as unreachable"});
        return findings;
    }
    const CString copy = web.folder.Path() + kSettingsFileName;
    if (!WriteNewFile(copy, CString(web.web->SettingsText().c_str()))) {
        findings.push_back({Severity::Error, kSettingsFileName,
                            "the copy of the package's options.ini cannot be kept in " + copy,
                            "is not judged here"});
        return findings;
    }
    if (package.settings.found)
        ReadWebListing(web, package, installed);
    // Without its listing there is nothing to walk.
    if (!web.problem.IsEmpty()) {
        findings.push_back(
            {Severity::Error, installed.hasPublicKey ? kSignatureFileName : kIndexFileName,
             web.problem,
             web.refused ? "refuses the package" : "counts the server as unreachable"});
        return findings;
    }
    const std::vector<Finding> more = LintPackage(package, copy, install, &web.web->IndexedFiles());
    findings.insert(findings.end(), more.begin(), more.end());
    return findings;
}

Linted Lint(const LintArguments& arguments) {
    Linted linted;
    const bool address = LooksLikeWebAddress(arguments.packageFolder.c_str());
    linted.package = address ? CString(arguments.packageFolder.c_str())
                             : FullFolder(arguments.packageFolder.c_str());
    linted.install = arguments.installFolder ? FullFolder(arguments.installFolder->c_str())
                     : address               ? TypicalInstallFolderOf(linted.package)
                                             : TypicalInstallFolder(linted.package);
    linted.findings = address ? LintWebPackage(linted.package, linted.install)
                              : LintPackage(linted.package, linted.install);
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
