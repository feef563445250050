// loader-pack doctor INSTALL_FOLDER: run on a PC as its user, whether the
// launcher there can do its job: write its folder, reach its package, apply
// it (signature, space, path lengths) and write its log and status record.
// One line per check; every check asks the launcher's own code.
#include "tools/pack/base/Commands.h"

#include "settings/InstalledSettings.h"
#include "settings/SettingValues.h"
#include "settings/SettingsFile.h"
#include "settings/StageSettings.h"
#include "system/FileInfo.h"
#include "system/PathStrings.h"
#include "system/ErrorText.h"
#include "system/SessionInfo.h"
#include "tools/pack/read/Lint.h"
#include "tools/pack/base/Output.h"
#include "tools/pack/base/Package.h"
#include "tools/pack/read/PcAdmission.h"
#include "tools/pack/read/ServerCheck.h"
#include "tools/pack/base/WebRead.h"
#include "update/copy/CopyRules.h"
#include "update/copy/TempCopies.h"
#include "update/package/Package.h"
#include "update/stage/StageFolder.h"
#include "update/package/SignedPackage.h"
#include "update/run/SourceChoice.h"
#include "web/WebAddress.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Only Error counts towards the exit code; a Warning is printed and leaves it at 0.
enum class Verdict { Ok, Warning, Error };

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Ok:
        return "ok";
    case Verdict::Warning:
        return "warning";
    case Verdict::Error:
        return "error";
    }
    return "?";
}

// One printed line. The name is a bare pointer that is not copied, so it has to outlive the check;
// the callers here pass string literals.
struct Check {
    const char* name;
    Verdict verdict;
    CString detail;
};

// Either failure holds a code other than 0 and no check was made, or checks holds the lines in the
// order they are printed. The error count is filled in once, after the last check.
struct Diagnosis {
    Failure failure;
    CString install;
    std::vector<Check> checks;
    int errors = 0;
};

CString Files(int count) {
    return std::to_string(count).c_str() + CString(count == 1 ? " file" : " files");
}

// Rounds up, so a small package never shows as 0 MB: 1 byte gives 1, 1048576 bytes give 1, 1048577
// give 2, and only 0 gives 0.
CString Megabytes(unsigned long long bytes) {
    return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)).c_str();
}

// Whether a file can be made at path, as the launcher would make it; what
// was made for the test goes again.
bool CanWriteFile(const CString& path, unsigned long& error) {
    // Asked before the file is opened: OPEN_ALWAYS makes a missing file, and afterwards nothing
    // would tell a file made for the test from one that was there.
    const bool existed = KindOf(path) != PathKind::Missing;
    // OPEN_ALWAYS opens an existing file without cutting it, so a log keeps its text. Sharing only
    // reading makes the open fail while another process holds the file open for writing.
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // Taken before CloseHandle and DeleteFileA, which may change the last error.
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Closed before the delete: the handle does not share deletion, so DeleteFileA would fail
    // while it is open.
    CloseHandle(file);
    if (!existed)
        DeleteFileA(path);
    return true;
}

// The log and the status record: written by the launcher, so written here
// in the same way, without changing what is there.
void CheckWrittenFile(std::vector<Check>& checks, const char* name, bool present,
                      const CString& setting, const CString& install) {
    if (!present) {
        checks.push_back({name, Verdict::Ok, "not kept (no " + CString(name) + " key)"});
        return;
    }
    // The cases below run from cheap to costly, and the test write comes last, only for a path
    // that is neither empty nor too long. The length is tested with ".new" added, so a path needs
    // four bytes to spare under the limit.
    const CString path = ExpandedSettingPath(setting, install);
    unsigned long error = 0;
    if (path.IsEmpty())
        checks.push_back({name, Verdict::Warning, "the key is empty: nothing is written"});
    else if (!FullPathFits(path + ".new", kMaxPathBytes))
        checks.push_back({name, Verdict::Error, path + " is longer than the launcher writes"});
    else if (!CanWriteFile(path, error))
        checks.push_back(
            {name, Verdict::Error, path + " cannot be written: " + SystemErrorText(error)});
    else
        checks.push_back({name, Verdict::Ok, path + " can be written"});
}

// How often the waits for the program look ahead, and what they staged.
CString DescribePrefetch(const InstalledSettings& installed, const CString& packageId,
                         const CString& install) {
    // An interval of 0 means prefetch is off; 600 reads as "every 600 s while the program runs".
    const CString looks = installed.prefetchSeconds == 0
                              ? CString("off")
                              : "every " +
                                    CString(std::to_string(installed.prefetchSeconds).c_str()) +
                                    " s while the program runs";
    const CString stageFolder = StageFolderOf(install);
    if (!IsFolder(WithoutTrailingBackslash(stageFolder)))
        return looks + "; nothing staged";
    // The stage is of use only while its id equals the package's id; any difference marks it as
    // left over.
    const CString staged = ReadStagedId(stageFolder);
    return looks + "; a stage of package " + staged +
           (staged == packageId ? ", taken at the next start"
                                : ", no longer the package's: removed at the next start");
}

// A web server's findings as checks of their own.
void AddServerChecks(std::vector<Check>& checks, const CString& address,
                     const PackageAtInstall& look) {
    // Carries the server's findings over one by one, in their order. A level that is neither Error
    // nor Warning becomes Ok, so what a server does right is printed too.
    for (const ServerFinding& finding : CheckServer(address, look))
        checks.push_back({"web",
                          finding.level == ServerFinding::Level::Error     ? Verdict::Error
                          : finding.level == ServerFinding::Level::Warning ? Verdict::Warning
                                                                           : Verdict::Ok,
                          finding.detail});
}

// An update folder on a web server, as a launcher without a publickey that
// holds none of its files reads it.
Diagnosis DiagnoseAddress(const CString& address) {
    Diagnosis diagnosis;
    diagnosis.install = address;
    // Lives until the function returns, so its path stays valid for the look. The install folder
    // named below it is not made here, which leaves no installed settings to read an updatepath
    // from; the address is therefore passed to LookAt on its own.
    const CToolFolder nowhere;
    const CString noInstall = nowhere.Path() + "no install\\";
    const PackageAtInstall look = LookAt(noInstall, &address);
    AddServerChecks(diagnosis.checks, address, look);
    for (const Check& check : diagnosis.checks)
        diagnosis.errors += check.verdict == Verdict::Error ? 1 : 0;
    return diagnosis;
}

// Judges an install folder in one pass: one look at the package supplies the plan and the settings
// that the package, run, admission, space and path checks share. A web address is turned away
// first, before FullFolder could treat it as a path on the disk.
Diagnosis Diagnose(const DoctorArguments& arguments) {
    if (LooksLikeWebAddress(arguments.installFolder.c_str()))
        return DiagnoseAddress(arguments.installFolder.c_str());
    Diagnosis diagnosis;
    diagnosis.install = FullFolder(arguments.installFolder.c_str());
    const CString& install = diagnosis.install;
    // The one problem that ends the work, with code 2. The later ones become checks, so a single
    // run shows them all.
    if (!IsFolder(install)) {
        diagnosis.failure = {2, install + " is no folder"};
        return diagnosis;
    }
    std::vector<Check>& checks = diagnosis.checks;
    const CString settingsFile = InstalledSettingsPath(install);
    // A missing file is recorded but does not stop the run: the settings are read all the same,
    // and the later checks tell what follows from them.
    if (KindOf(settingsFile) != PathKind::File) {
        checks.push_back({"settings", Verdict::Error, settingsFile + " is missing"});
    } else {
        checks.push_back({"settings", Verdict::Ok, settingsFile});
    }
    const InstalledSettings installed = ReadInstalledSettings(settingsFile);

    unsigned long error = 0;
    if (CanCreateFileIn(install, error))
        checks.push_back({"folder", Verdict::Ok, UserName() + " can create files in " + install});
    else
        checks.push_back({"folder", Verdict::Error,
                          UserName() + " cannot create files in " + install + ": " +
                              SystemErrorText(error) + "; the launcher reports not-writable"});

    // The package as the launcher finds it: from the first source that
    // answers, over the web listed from its index or signature.
    const PackageAtInstall look = LookAt(install);
    const Package& package = look.package;
    // Falls back on the configured path when the look names no source, so the messages below still
    // name a place.
    const CString source = look.source.IsEmpty() ? installed.updatePath : look.source;
    const UpdateDecision decision = DecideUpdate(package, installed.versionId);
    // The causes stand in order, and only the first is told: without an updatepath there is
    // nothing to reach, and without an answer there is no id to read.
    if (!installed.hasUpdatePath || installed.sources.empty())
        checks.push_back({"package", Verdict::Error, "no updatepath: the launcher never updates"});
    else if (!look.unreachable.IsEmpty())
        checks.push_back({"package", Verdict::Error, look.unreachable});
    else if (decision == UpdateDecision::NoSettings || decision == UpdateDecision::NoVersionId)
        checks.push_back({"package", Verdict::Error,
                          "the package id cannot be read from " + source +
                              (look.web ? CString() : CString(kSettingsFileName))});
    else
        checks.push_back(
            {"package", Verdict::Ok, source + " holds package " + package.settings.versionId});
    // What each web server gets wrong: the one used, or each that did not answer.
    if (look.web) {
        AddServerChecks(checks, look.source, look);
        // An empty text means no refusal. It is asked only inside this branch, where look.web is
        // known to be set.
        const CString refusal = PlainHttpRefusal(*look.web->web, look.source, installed);
        if (!refusal.IsEmpty())
            checks.push_back({"web", Verdict::Error, "refused: " + refusal});
    } else if (!look.unreachable.IsEmpty()) {
        // A look that holds the installed settings and no package, so each server is judged by its
        // own answers. Sources that are folders are passed over; the package line has already told
        // that nothing answered.
        PackageAtInstall none;
        none.installed = installed;
        for (const UpdateSource& each : installed.sources)
            if (each.web)
                AddServerChecks(checks, each.location, none);
    }

    const bool runs = decision == UpdateDecision::Runs;
    const PackagePlan& plan = look.plan;
    // The package there now, due or not: a key that refuses it refuses the
    // next. As the launcher does, the signature decides before the rings and
    // the rollout, which it may not cover.
    PackageCheck signature;
    // Keeps the verdict on the signed settings alone. The signature itself goes on to the walk
    // check, and the signature line further down reports how it stands after both. Without a
    // publickey this stays false, and the run is judged by admission only.
    bool refusedBySettings = false;
    if (installed.hasPublicKey) {
        signature = CheckSignedSettings(package, installed);
        refusedBySettings = !signature.accepted;
        if (signature.accepted)
            CheckSignedWalk(package, plan.report, signature);
    }
    // This PC as its launcher names it, against the package there now, due or not.
    const PcAdmission pc = AdmitPc(package.settings, ComputerName(), installed.ring);
    // Refusal is looked at before admission, since rings and rollout from a refused package prove
    // nothing. Waiting is Ok, not an error: the PC does what the package asks of it.
    if (runs && refusedBySettings) {
        checks.push_back({"run", Verdict::Error,
                          CString("refused ") + installed.versionId + " -> " +
                              package.settings.versionId + " (see signature)"});
    } else if (runs && !pc.admission.admitted) {
        checks.push_back({"run", Verdict::Ok,
                          CString("waits ") + installed.versionId + " -> " +
                              package.settings.versionId +
                              ": the package does not admit this PC (see admission)"});
    } else if (runs) {
        // Counts new and replaced files only. With 2 new, 1 replaced and 1.5 MB to copy the line
        // ends in "3 files, 2 MB".
        checks.push_back({"run", Verdict::Ok,
                          CString("runs ") + installed.versionId + " -> " +
                              package.settings.versionId + ": " +
                              Files(plan.report.Count(CopyStep::FileNew) +
                                    plan.report.Count(CopyStep::FileReplaced)) +
                              ", " + Megabytes(plan.bytes) + " MB"});
    } else {
        // No run is due, and the decision itself supplies the reason.
        checks.push_back({"run", Verdict::Ok, CString(DescribeDecision(decision))});
    }

    if (pc.known && refusedBySettings) {
        checks.push_back(
            {"admission", Verdict::Ok, "not judged: the signature refuses the package"});
    } else if (pc.known) {
        // Needed only as the place for the parsed number; what counts here is whether the rollout
        // parses. One that does not is a warning on this line.
        int percent = 0;
        const bool rolloutReads =
            !package.settings.hasRollout || ParseRolloutPercent(package.settings.rollout, percent);
        checks.push_back({"admission", rolloutReads ? Verdict::Ok : Verdict::Warning,
                          DescribeAdmission(pc, package.settings)});
    } else {
        checks.push_back({"admission", Verdict::Ok, "no package id read: nothing to admit to"});
    }

    if (!installed.hasPublicKey) {
        checks.push_back({"signature", Verdict::Ok, "not checked (no publickey)"});
    } else {
        checks.push_back({"signature", signature.accepted ? Verdict::Ok : Verdict::Error,
                          signature.accepted ? CString("verifies with the installed publickey")
                                             : "refused: " + signature.refusal});
    }

    // Information only: neither a stale stage nor a missing one is held against the install.
    checks.push_back({"prefetch", Verdict::Ok,
                      DescribePrefetch(installed, package.settings.versionId, install)});

    CheckWrittenFile(checks, "log", installed.hasLog, installed.log, install);
    CheckWrittenFile(checks, "status", installed.hasStatus, installed.status, install);

    // What lint finds in the settings: a misspelt key reads as missing.
    for (const Finding& finding : LintInstalledSettings(install)) {
        // Notes are left out, since they describe behaviour that is not a fault. A lint error
        // counts as an error of the doctor and so changes the exit code.
        if (finding.severity != Severity::Note)
            checks.push_back(
                {"keys", finding.severity == Severity::Error ? Verdict::Error : Verdict::Warning,
                 finding.subject + ": " + finding.problem + "; the launcher " +
                     finding.consequence});
    }

    const unsigned long long free = FreeMegabytes(install);
    // Rounded up as in Megabytes, so the comparison and the message agree: 10.2 MB need 11, and 10
    // MB free are too few. The test rests on the decision alone, so a PC that is refused or waits
    // still hears of missing space.
    const unsigned long long needed = (plan.bytes + 1024 * 1024 - 1) / (1024 * 1024);
    if (runs && free < needed)
        checks.push_back({"space", Verdict::Error,
                          std::to_string(free).c_str() + CString(" MB free, the package needs ") +
                              Megabytes(plan.bytes) + " MB"});
    else
        checks.push_back(
            {"space", Verdict::Ok, std::to_string(free).c_str() + CString(" MB free")});

    // Counts the files whose target path is too long and keeps the first as an example. The
    // postfix increment is 0 only on the first hit, so later ones raise the count and leave the
    // name alone.
    int tooLong = 0;
    CString first;
    for (const CopyEvent& event : plan.report.Events()) {
        if (event.step == CopyStep::Skipped && event.reason == SkipReason::PathTooLong) {
            if (tooLong++ == 0)
                first = event.path;
        }
    }
    if (tooLong > 0)
        checks.push_back({"paths", Verdict::Warning,
                          std::to_string(tooLong).c_str() +
                              CString(" paths will not fit under 260 bytes and are skipped, ") +
                              "the first: " + first});
    else
        checks.push_back({"paths", Verdict::Ok, "every path fits"});

    // Done last, so that the checks added by the helpers are counted with the others.
    for (const Check& check : checks)
        diagnosis.errors += check.verdict == Verdict::Error ? 1 : 0;
    return diagnosis;
}

} // namespace

// Returns what PrintFailure gives when the folder could not be judged, 1 when at least one check
// is an error, and 0 otherwise. The text and JSON forms print the same checks and share these
// codes.
int RunDoctor(const DoctorArguments& arguments) {
    const Diagnosis diagnosis = Diagnose(arguments);
    if (diagnosis.failure.code != 0)
        return PrintFailure("doctor", diagnosis.failure);
    if (arguments.json) {
        Json checks = Json::array();
        for (const Check& check : diagnosis.checks) {
            Json item;
            item["check"] = check.name;
            item["verdict"] = VerdictName(check.verdict);
            // JSON text has to be UTF-8, so paths and system messages are converted; the plain
            // form prints their bytes as they are.
            item["detail"] = Utf8(check.detail);
            checks.push_back(item);
        }
        Json json;
        json["installFolder"] = Utf8(diagnosis.install);
        json["checks"] = checks;
        json["errors"] = diagnosis.errors;
        PrintJson(json);
    } else {
        // The columns are wide enough for "warning" with 7 letters and for "admission" and
        // "signature" with 9, so the details line up.
        std::printf("doctor %s\n", diagnosis.install.GetString());
        for (const Check& check : diagnosis.checks)
            std::printf("%-8s %-10s %s\n", VerdictName(check.verdict), check.name,
                        check.detail.GetString());
    }
    return diagnosis.errors > 0 ? 1 : 0;
}
