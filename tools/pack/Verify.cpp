// loader-pack verify PACKAGE_FOLDER INSTALL_FOLDER: does the install hold
// what the package delivers (size and SHA-256 of every file), and was the
// package's id recorded over a partial install?
#include "tools/pack/Commands.h"

#include "update/copy/FileArrival.h"
#include "tools/pack/Output.h"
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

// What verify found: every file the package delivers compared with the
// install's, and the recorded id.
struct Verified {
    // The look holds the plan whose recorded events Verify compares and the ids the header prints,
    // so it travels with the result to whichever printer runs.
    PackageAtInstall look;
    size_t delivered = 0;
    int equal = 0;
    std::vector<Difference> differences;
    bool complete = false;
    // Independent of complete: the two together give the four outcomes that PrintText words.
    bool recorded = false;
};

// Works from the events of the recorded walk, not from a listing of the install, so files there
// that the package doesn't deliver are not reported. The events are first reduced to one source
// per destination, then each destination is judged against its source.
Verified Verify(const VerifyArguments& arguments) {
    Verified verified;
    verified.look = LookAt(arguments.packageFolder.c_str(), arguments.installFolder.c_str());
    const CString& install = verified.look.install;
    const CopyReport& report = verified.look.plan.report;

    // The file that lands last under a name is the one that counts.
    std::map<std::string, CString> delivered;
    for (const CopyEvent& event : report.Events()) {
        // Unchanged files count as delivered too; without them an install that is already up to
        // date would have nothing to compare.
        if (event.step == CopyStep::FileNew || event.step == CopyStep::FileReplaced ||
            event.step == CopyStep::FileUnchanged)
            delivered[event.path.GetString()] = event.source;
    }
    // Counted after the map has merged repeats: two events for one destination make one delivered
    // file.
    verified.delivered = delivered.size();
    for (const auto& file : delivered) {
        const CString destination = file.first.c_str();
        const CString shown = Shown(destination, install);
        FileContent wanted;
        // A source that cannot be read leaves nothing to compare with, so it becomes a difference
        // and keeps the result from being complete.
        if (!ReadFileContent(file.second, wanted)) {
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
    // The differences cover only files that got one of the three steps above, so failures in the
    // walk are asked for separately.
    verified.complete = verified.differences.empty() && report.Failures() == 0;
    verified.recorded = verified.look.package.settings.versionId == verified.look.installedId;
    return verified;
}

void PrintText(const Verified& verified) {
    const char* result = verified.complete
                             ? (verified.recorded ? "complete, and its id is recorded"
                                                  : "complete; its id is not recorded yet")
                             : (verified.recorded ? "PARTIAL, and its id was recorded over it"
                                                  : "partial; its id is not recorded");
    // The width of 10 matches the "%-10s" labels below, which keeps the columns aligned.
    PrintLookText(verified.look, 10);
    // Missing and unreadable files count as differing: with 12 delivered, one missing and one
    // unreadable, this prints 10 equal and 2 differ.
    std::printf("%-10s %zu delivered, %d equal, %zu differ\n", "files:", verified.delivered,
                verified.equal, verified.differences.size());
    for (const Difference& difference : verified.differences)
        std::printf("  %-16s %s\n", difference.what.GetString(), difference.path.GetString());
    std::printf("%-10s the install is %s\n", "result:", result);
}

Json JsonOf(const Verified& verified) {
    Json json = LookJson(verified.look);
    json["files"] = verified.delivered;
    json["equal"] = verified.equal;
    // Set before the loop so that the key is there, as an empty list, when nothing differs.
    json["differences"] = Json::array();
    for (const Difference& difference : verified.differences) {
        Json item;
        item["path"] = Utf8(difference.path);
        item["what"] = Utf8(difference.what);
        json["differences"].push_back(item);
    }
    json["complete"] = verified.complete;
    json["recorded"] = verified.recorded;
    // The same case that the text marks with "PARTIAL" in capitals.
    json["recordedOverPartial"] = verified.recorded && !verified.complete;
    return json;
}

} // namespace

int RunVerify(const VerifyArguments& arguments) {
    const Verified verified = Verify(arguments);
    if (arguments.json)
        PrintJson(JsonOf(verified));
    else
        PrintText(verified);
    // The recorded id has no say in the exit code: a complete install whose id is not recorded yet
    // returns 0, a partial one 1 either way.
    return verified.complete ? 0 : 1;
}
