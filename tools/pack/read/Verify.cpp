// loader-pack verify PACKAGE_FOLDER INSTALL_FOLDER: does the install hold
// what the package delivers (size and SHA-256 of every file, the settings of
// an options.ini it brings), and was the package's id recorded over a partial
// install?
#include "tools/pack/base/Commands.h"

#include "settings/DeliveredSettings.h"
#include "settings/SettingsFile.h"
#include "system/FileIdentity.h"
#include "system/PathStrings.h"
#include "tools/pack/base/Output.h"
#include "tools/pack/base/Package.h"
#include "update/copy/CheckedCopy.h"
#include "update/copy/FileArrival.h"
#include "update/prune/PrunePlan.h"
#include "web/WebAddress.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Difference {
    CString path; // relative to the install folder
    CString what; // "missing", "differs", ...
};

// An options.ini the package brings over the installed one: compared by its
// settings, or left out where the launcher keeps its own.
enum class ShippedSettings { None, Compared, Kept };

// What verify found: every file the package delivers compared with the
// install's, and the recorded id.
struct Verified {
    PackageAtInstall look;
    size_t delivered = 0;
    int equal = 0;
    std::vector<Difference> differences;
    ShippedSettings shippedSettings = ShippedSettings::None;
    bool complete = false;
    bool recorded = false;
    bool notUpdatedYet = false;
    // With prune: files of the install's record the package does not deliver
    // that still hold what was placed (one left while it was held, say).
    std::vector<CString> shouldHaveGone;
};

// Why the command line's folders cannot be verified; empty when they can. A
// package folder is one whose options.ini names a list: an install's names
// none, so two folders swapped are told.
CString FolderProblem(const CString& package, const CString& install) {
    if (LooksLikeWebAddress(package))
        return MissingFolder("INSTALL_FOLDER", install);
    CString problem = MissingFolder("PACKAGE_FOLDER", package);
    if (!problem.IsEmpty())
        return problem;
    const PackageSettings settings = ReadPackageSettings(package);
    if (!settings.found)
        return "PACKAGE_FOLDER " + package + ": it holds no options.ini";
    if (settings.files == kNoValue && settings.dirs == kNoValue)
        return "PACKAGE_FOLDER " + package +
               ": its options.ini is not a package's (it names neither files nor dirs)";
    return MissingFolder("INSTALL_FOLDER", install);
}

// Downloads source from the web server, as a run does (never more than its
// indexed size), into copyPath, checked against the index: empty when the
// server serves what the index names, else why not. The copy stays for the
// caller: an options.ini that lands on the installed one is compared from it.
CString CheckOnServer(const WebRead& web, const CString& source, const FileContent& wanted,
                      const CString& copyPath, bool signedPackage) {
    DeleteFileA(copyPath);
    const CheckedCopy copy =
        CopyExpectedContent(web.web->Downloads(), source, copyPath, wanted, nullptr);
    if (copy.failure == CopyFailure::None)
        return CString();
    if (!copy.detail.IsEmpty())
        return "on the server: " + copy.detail;
    if (copy.failure == CopyFailure::NotAsSigned || copy.failure == CopyFailure::NotAsIndexed)
        return signedPackage ? "on the server: differs from what the signature covers"
                             : "on the server: differs from the index";
    return CString("on the server: ") + DescribeFailure(copy.failure);
}

// Why the package at the address cannot be verified; empty when it can.
CString WebProblem(const PackageAtInstall& look) {
    if (!look.unreachable.IsEmpty())
        return look.unreachable;
    if (!look.package.settings.found)
        return "PACKAGE_FOLDER " + look.source + ": it holds no options.ini";
    if (look.web && !look.web->problem.IsEmpty())
        return look.source + ": " + look.web->problem;
    return CString();
}

// With prune, the files the install's record names that the package does not
// deliver and that still hold what was placed should have gone (a file left
// while it was held, say); an edited one stays by design.
void CheckRemovals(Verified& verified) {
    const PackageAtInstall& look = verified.look;
    DeliveredRecord record;
    if (!look.package.settings.prune ||
        ReadDeliveredRecord(look.install, record) != DeliveredRead::Read)
        return;
    PruneInputs inputs;
    inputs.before = record;
    inputs.delivered = DeliveredPaths(look.plan.report, look.install);
    CString settings;
    if (RelativePath(FullPathOf(look.installed.file), look.install, settings))
        inputs.kept.push_back(settings);
    for (const DeliveredFile& file : ChoosePrunes(inputs).files)
        if (JudgeArrival(look.install + file.path, {file.size, file.sha256}) == Arrival::Whole)
            verified.shouldHaveGone.push_back(Shown(look.install + file.path, look.install));
}

Verified Verify(const VerifyArguments& arguments, Failure& failure) {
    Verified verified;
    const bool address = LooksLikeWebAddress(arguments.packageFolder.c_str());
    const CString package = address ? CString(arguments.packageFolder.c_str())
                                    : FullFolder(arguments.packageFolder.c_str());
    const CString install = FullFolder(arguments.installFolder.c_str());
    failure.message = FolderProblem(package, install);
    if (!failure.message.IsEmpty()) {
        failure.code = 2;
        return verified;
    }
    verified.look = LookAt(install, &package);
    if (address) {
        failure.message = WebProblem(verified.look);
        if (!failure.message.IsEmpty()) {
            failure.code = 1;
            return verified;
        }
    }
    const InstalledSettings& installed = verified.look.installed;
    const WebRead* web = verified.look.web.get();
    const CString downloaded = web != nullptr ? web->folder.Path() + "verify.download" : CString();
    const CopyReport& report = verified.look.plan.report;

    // The file that lands last under a name is the one that counts.
    std::map<std::string, CString> delivered;
    for (const CopyEvent& event : report.Events()) {
        if (event.step == CopyStep::FileNew || event.step == CopyStep::FileReplaced ||
            event.step == CopyStep::FileUnchanged)
            delivered[event.path.GetString()] = event.source;
    }
    for (const auto& file : delivered) {
        const CString destination = file.first.c_str();
        const CString shown = Shown(destination, install);
        // The launcher records its id in the installed settings, and one that
        // checks signatures never lets a package replace them.
        const bool settings = SamePath(destination, installed.file);
        if (settings && installed.hasPublicKey) {
            verified.shippedSettings = ShippedSettings::Kept;
            continue;
        }
        ++verified.delivered;
        // Over the web the index names the content, and the server's copy
        // is downloaded and held against it.
        FileContent wanted;
        CString source = file.second;
        if (web != nullptr) {
            if (!web->web->IndexedFiles().Expected(file.second, wanted)) {
                verified.differences.push_back({shown, "not in the package's index"});
                continue;
            }
            const CString why =
                CheckOnServer(*web, file.second, wanted, downloaded, installed.hasPublicKey);
            if (!why.IsEmpty()) {
                verified.differences.push_back({shown, why});
                continue;
            }
            source = downloaded;
        }
        if (settings) {
            verified.shippedSettings = ShippedSettings::Compared;
            const CString why = SettingsNotAsShipped(installed.file, source);
            if (why.IsEmpty())
                ++verified.equal;
            else
                verified.differences.push_back({shown, why});
            continue;
        }
        if (web == nullptr && !ReadFileContent(file.second, wanted)) {
            verified.differences.push_back({shown, "cannot be read in the package"});
            continue;
        }
        switch (JudgeArrival(destination, wanted)) {
        case Arrival::Whole:
            ++verified.equal;
            break;
        case Arrival::Missing:
            verified.differences.push_back({shown, "missing"});
            break;
        case Arrival::DiffersInSize:
            verified.differences.push_back({shown, "differs in size"});
            break;
        case Arrival::Differs:
            verified.differences.push_back({shown, "differs"});
            break;
        }
    }
    if (web != nullptr)
        DeleteFileA(downloaded);
    CheckRemovals(verified);
    verified.complete = verified.differences.empty() && report.Failures() == 0;
    verified.recorded = verified.look.package.settings.versionId == verified.look.installedId;
    verified.notUpdatedYet =
        !verified.complete && verified.equal == 0 && verified.look.installedId == kNoValue;
    return verified;
}

void PrintText(const Verified& verified) {
    const char* result =
        verified.complete        ? (verified.recorded ? "complete, and its id is recorded"
                                                      : "complete; its id is not recorded yet")
        : verified.notUpdatedYet ? "not updated yet: it holds nothing of the package and no id"
        : verified.recorded      ? "PARTIAL, and its id was recorded over it"
                                 : "partial; its id is not recorded";
    PrintLookText(verified.look, 10);
    if (verified.shippedSettings != ShippedSettings::None)
        std::printf("%-10s the package's options.ini lands on the installed one: %s\n", "settings:",
                    verified.shippedSettings == ShippedSettings::Kept
                        ? "the launcher keeps its own (publickey), not compared"
                        : "compared by its settings, verid aside");
    std::printf("%-10s %zu delivered, %d equal, %zu differ\n", "files:", verified.delivered,
                verified.equal, verified.differences.size());
    const CString server = "on the server: ";
    for (const Difference& difference : verified.differences) {
        if (difference.what.Find(server) == 0)
            std::printf("  %-16s %s: %s\n", "on the server", difference.path.GetString(),
                        difference.what.Mid(server.GetLength()).GetString());
        else
            std::printf("  %-16s %s\n", difference.what.GetString(), difference.path.GetString());
    }
    for (const CString& path : verified.shouldHaveGone)
        std::printf("  %-16s %s\n", "should have gone", path.GetString());
    if (!verified.shouldHaveGone.empty())
        std::printf("%-10s %zu files the package no longer delivers are still there: the next "
                    "start removes them\n",
                    "removals:", verified.shouldHaveGone.size());
    std::printf("%-10s the install is %s\n", "result:", result);
}

Json JsonOf(const Verified& verified) {
    Json json = LookJson(verified.look);
    json["files"] = verified.delivered;
    json["equal"] = verified.equal;
    json["differences"] = Json::array();
    for (const Difference& difference : verified.differences) {
        Json item;
        item["path"] = Utf8(difference.path);
        item["what"] = Utf8(difference.what);
        json["differences"].push_back(item);
    }
    json["shouldHaveGone"] = Json::array();
    for (const CString& path : verified.shouldHaveGone)
        json["shouldHaveGone"].push_back(Utf8(path));
    json["complete"] = verified.complete;
    json["recorded"] = verified.recorded;
    json["recordedOverPartial"] = verified.recorded && !verified.complete;
    json["notUpdatedYet"] = verified.notUpdatedYet;
    json["shippedSettings"] = verified.shippedSettings == ShippedSettings::Kept ? Json("kept")
                              : verified.shippedSettings == ShippedSettings::Compared
                                  ? Json("compared")
                                  : Json();
    return json;
}

} // namespace

int RunVerify(const VerifyArguments& arguments) {
    Failure failure;
    const Verified verified = Verify(arguments, failure);
    if (failure.code != 0)
        return PrintFailure("verify", failure);
    if (arguments.json)
        PrintJson(JsonOf(verified));
    else
        PrintText(verified);
    return verified.complete ? 0 : 1;
}
