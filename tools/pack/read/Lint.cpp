/*
 * Reads the options.ini of a package or of an install and lists what its writer may not expect,
 * each finding with a severity, the problem and what the launcher does about it. A package is
 * judged from three sides: the raw text of its keys, the settings and lists parsed from them, and
 * the events of a planned copy into an install folder. The checks add to one collector in turn, so
 * findings come out in the order of the checks. A missing settings file ends the work early,
 * because the other checks would have nothing to read.
 */
#include "tools/pack/read/Lint.h"

#include "system/Handle.h"
#include "system/PathStrings.h"
#include "settings/InstalledSettings.h"
#include "settings/PackageSettings.h"
#include "settings/SettingValues.h"
#include "settings/SettingsFile.h"
#include "system/FileInfo.h"
#include "tools/pack/base/Package.h"
#include "tools/pack/record/VersionMark.h"
#include "update/copy/CopyRules.h"
#include "update/package/PackageManifest.h"
#include "update/package/UpdateList.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

CString Number(long long value) {
    return std::to_string(value).c_str();
}

// Sharing both reading and writing lets the file be looked at while another program has it open. A
// file that cannot be opened counts as having no mark.
bool StartsWithByteOrderMark(const CString& file) {
    const CHandle handle(CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle.IsValid())
        return false;
    unsigned char start[3] = {};
    DWORD read = 0;
    ReadFile(handle.Get(), start, sizeof(start), &read, nullptr);
    // All three bytes must have been read, so an empty or shorter file answers false.
    return read == 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF;
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// Takes "\\server\x", "\x", "/x" and "C:\x" as absolute, and "C:x" too, since only the colon in
// second place is looked at. The length tests come first, so an empty or one-letter entry is never
// read past its end.
bool IsAbsolute(const CString& entry) {
    return entry.GetLength() > 0 &&
           (entry[0] == '\\' || entry[0] == '/' || (entry.GetLength() > 1 && entry[1] == ':'));
}

// Collects findings in the order they are added. Take hands out a copy, and nothing is sorted or
// merged: one key may appear several times.
class Findings {
public:
    void Add(Severity severity, const CString& subject, const CString& problem,
             const CString& consequence) {
        m_findings.push_back({severity, subject, problem, consequence});
    }
    std::vector<Finding> Take() { return m_findings; }

private:
    std::vector<Finding> m_findings;
};

// The entries that the run's bound drops from a list as written.
void CheckListLength(Findings& findings, const char* key, const CString& raw, int bound,
                     const CStringArray& taken) {
    // The bound counts the terminating zero, so the text itself may take bound - 1 bytes: with a
    // bound of 100, a list of 99 bytes passes and one of 100 is reported.
    if (raw.GetLength() <= bound - 1)
        return;
    // Room to split the list again without the launcher's bound, so that the entries it loses can
    // be named.
    char all[64 * 1024];
    const CStringArray written =
        SplitUpdateList(raw, static_cast<int>(sizeof(all)), all, static_cast<int>(sizeof(all)));
    CString dropped;
    // Both splits keep the order of the list, so the entries past the number taken are the ones
    // lost: with 10 taken of 12 written, the last two are named.
    for (int i = taken.GetSize(); i < written.GetSize(); ++i)
        dropped += (dropped.IsEmpty() ? "" : ", ") + written[i];
    findings.Add(Severity::Error, key,
                 "the list is " + Number(raw.GetLength()) + " bytes long, over the " +
                     Number(bound - 1) + " bytes the launcher takes",
                 "copies only the entries within them; not copied: " + dropped);
}

// Entries must hold at least one character, as the first and last are read directly. The blank,
// quote and path tests are separate, so one entry can draw several findings.
void CheckEntries(Findings& findings, const char* list, const CStringArray& entries) {
    for (int i = 0; i < entries.GetSize(); ++i) {
        const CString& entry = entries[i];
        if (IsBlank(entry[0]) || IsBlank(entry[entry.GetLength() - 1]))
            findings.Add(Severity::Warning, entry,
                         CString("a blank begins or ends this ") + list + " entry",
                         "looks for a name with that blank, as written");
        if (entry.Find("\"") >= 0)
            findings.Add(Severity::Warning, entry, "quotes in an entry belong to the name",
                         "looks for a name with the quotes");
        // A path from the root is reported once, as absolute; only a relative entry is then tested
        // for climbing out with "..".
        if (IsAbsolute(entry))
            findings.Add(Severity::Error, entry, "the entry names a path outside the package",
                         "puts the update folder in front of it, which names no file");
        else if (LeavesFolder(entry))
            findings.Add(Severity::Error, entry, "the entry climbs out of the package with \"..\"",
                         "copies from outside the update folder, or nothing");
    }
}

// Whether the package holds a folder at path: on the disk, or in its index.
bool HoldsFolder(const Package& package, const CString& path) {
    // A listing, where there is one, decides alone and the disk is not asked.
    return package.listing != nullptr ? package.listing->IsFolder(path) : IsFolder(path);
}

// Plans a copy into installFolder and reads the plan's events in order. An Entry event opens each
// list entry, and the events up to the next Entry belong to it; this is how an entry without
// files, a skipped path or a delivered settings file is noticed.
void CheckWalk(Findings& findings, const Package& package, const CString& installFolder,
               const CopyVerifier* verifier) {
    const PackagePlan plan = PlanPackage(package, installFolder, verifier);
    const auto& events = plan.report.Events();
    for (size_t i = 0; i < events.size(); ++i) {
        const CopyEvent& event = events[i];
        if (event.step == CopyStep::Entry) {
            // An entry had no effect when the next event is already another Entry, or when there
            // is none. In the order Entry a, FileNew, Entry b, the entry a has a file and b has
            // nothing.
            const bool nothing = i + 1 == events.size() || events[i + 1].step == CopyStep::Entry;
            // The path of an Entry event is relative to the package, so the update folder goes in
            // front. Other events carry the target path in the install, as the settings test below
            // relies on.
            const CString source = package.updatePath + event.path;
            if (event.list == "files" && nothing)
                findings.Add(Severity::Warning, event.path, "the files entry matches nothing",
                             "copies nothing for it");
            const bool found = package.listing != nullptr
                                   ? HoldsFolder(package, source)
                                   : GetFileAttributesA(source) != INVALID_FILE_ATTRIBUTES;
            if (event.list == "dirs" && !found)
                findings.Add(
                    Severity::Warning, event.path, "the dirs entry names no folder of the package",
                    "makes an empty folder " + LastPathComponent(event.path) + " in every install");
            continue;
        }
        if (event.step == CopyStep::Skipped) {
            // Publish's mark of a version folder: never delivered, as meant.
            if (event.reason == SkipReason::OwnName &&
                IsPublishedMark(LastPathComponent(event.path).GetString()))
                continue;
            // A step to a parent folder is an error, a link to an ancestor only a note, and every
            // other reason a warning.
            const Severity severity =
                event.reason == SkipReason::LinkToAncestor
                    ? Severity::Note
                    : (event.reason == SkipReason::ParentStep ? Severity::Error
                                                              : Severity::Warning);
            findings.Add(severity, event.path, DescribeSkip(event.reason),
                         event.reason == SkipReason::PathTooLong ? "skips it under " + installFolder
                                                                 : CString("skips it"));
            continue;
        }
        // Only a file the plan would copy counts, new or replaced. The comparison is with the
        // target path, so an options.ini delivered into a subfolder is not taken for the install's
        // settings.
        const bool settingsFile =
            SamePath(event.path, InstalledSettingsPath(installFolder)) &&
            (event.step == CopyStep::FileNew || event.step == CopyStep::FileReplaced);
        if (!settingsFile)
            continue;
        // A file on a web server is not read here: what it names stays untold.
        if (package.remote) {
            findings.Add(Severity::Warning, kSettingsFileName,
                         "the package's options.ini is among its files",
                         "installs it on every PC as its settings");
            continue;
        }
        // Read from the event's source, the package's copy: the target path would give the
        // install's present settings, or nothing at all.
        const RawSetting updatePath = ReadRawSetting(event.source, "updatepath");
        // Every PC's own settings replaced: worth a look even when it is meant.
        if (updatePath.present)
            findings.Add(Severity::Warning, kSettingsFileName,
                         "the package's options.ini is among its files",
                         "installs it on every PC, which then updates from " + updatePath.value);
        else
            findings.Add(Severity::Warning, kSettingsFileName,
                         "the package's options.ini is among its files and names no updatepath",
                         "installs it on every PC and writes the previous updatepath back; "
                         "launchers older than this one lose their update folder");
    }
}

// Edits that turn one key into the other, letters compared without case.
size_t EditDistance(const CString& left, const char* right) {
    const std::string a = FoldedPath(left).GetString();
    const std::string b = right;
    // One row of the usual table is enough. After i letters of a, row[j] is the distance between
    // those and the first j letters of b; the start, for no letters of a, is j insertions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the value up and to the left, which row[j - 1] no longer has once it is
        // overwritten. For "ab" against "b" the row goes from 0 1 to 1 1 and then to 2 1, so the
        // distance is 1.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before row[j] changes: the next column needs it as its diagonal.
            const size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Keys the launcher does not read; one a letter or two off a key it reads is
// most likely that key, misspelt, and the key it meant then reads as missing.
void CheckKeys(Findings& findings, const CString& file, const char* const known[], int count) {
    const CStringArray keys = SettingKeysOf(file);
    for (int i = 0; i < keys.GetSize(); ++i) {
        const CString& key = keys[i];
        const char* closest = nullptr;
        // One more than the largest distance that counts as a misspelling. As the test below is
        // strict, only distances of 1 and 2 name a key, and of two equally close keys the first in
        // the table is named.
        size_t distance = 3;
        bool isKnown = false;
        for (int k = 0; k < count; ++k) {
            // The loop runs on after an exact match, and isKnown keeps it. "filse" is 2 away from
            // "files" and is reported as that key misspelt.
            const size_t d = EditDistance(key, known[k]);
            isKnown = isKnown || d == 0;
            if (d < distance) {
                distance = d;
                closest = known[k];
            }
        }
        if (isKnown)
            continue;
        // A near miss is an error because a key the writer meant to set stays unset; a key like no
        // other is merely ignored, hence a warning.
        if (closest != nullptr)
            findings.Add(Severity::Error, key,
                         "the key is unknown; " + CString(closest) + " misspelt?",
                         "ignores it and reads " + CString(closest) + " as missing");
        else
            findings.Add(Severity::Warning, key, "the key is unknown", "ignores it");
    }
}

// Who takes the package, as the launcher reads "rings" and "rollout".
void CheckAdmissionKeys(Findings& findings, const PackageSettings& settings) {
    int percent = 0;
    // An unreadable rollout is an error since it stops every PC, while rings without a name below
    // are only a warning, since they hold nobody back.
    if (settings.hasRollout && !ParseRolloutPercent(settings.rollout, percent))
        findings.Add(Severity::Error, "rollout",
                     "the rollout \"" + settings.rollout + "\" is not an integer from 0 to 100",
                     "admits no PC: every PC keeps its version and records waiting");
    if (settings.hasRings && SplitRings(settings.rings).GetSize() == 0)
        findings.Add(Severity::Warning, "rings", "the value names no ring",
                     "takes the package on every PC, as without the key");
    // Added whenever either key is there, even beside a finding above: older launchers ignore the
    // keys whatever their values are.
    if (settings.hasRings || settings.hasRollout)
        findings.Add(Severity::Note,
                     settings.hasRings && settings.hasRollout ? "rings, rollout"
                     : settings.hasRings                      ? "rings"
                                                              : "rollout",
                     "launchers built before rings and rollout ignore these keys and update "
                     "every PC",
                     "of this version takes the package only on the PCs they admit");
}

// What "required" does, and whether an install can believe it.
void CheckRequiredKey(Findings& findings, const Package& package, const CString& settingsFile) {
    // Read raw because the parsed setting only tells yes or no. The raw value tells an intended 0,
    // which draws no finding, from a value such as "yes" or an empty one, which was not
    // understood.
    const RawSetting required = ReadRawSetting(settingsFile, "required");
    if (!required.present)
        return;
    if (!package.settings.required) {
        if (!(required.value == "0"))
            findings.Add(Severity::Warning, "required",
                         "the value \"" + required.value + "\" is neither 1 nor 0",
                         "reads it as 0: the package is not required");
        return;
    }
    findings.Add(Severity::Note, "required",
                 "a run of this package that does not complete (files held, a file not as "
                 "published, an install folder the user cannot write) keeps the program from "
                 "starting; launchers built before required ignore the key",
                 "shows the user a message with Retry and Cancel instead of starting the old "
                 "program; never for a package it cannot read, one its rings or rollout do not "
                 "admit, or one its signature refuses");
    // Looks only at whether a signature is there, not at whether it verifies. For a remote package
    // that was settled when it was read; for a folder the file is looked up on the disk.
    const bool isSigned =
        package.remote ? package.signatureRead
                       : KindOf(package.updatePath + kSignatureFileName) != PathKind::Missing;
    if (!isSigned)
        findings.Add(Severity::Warning, "required",
                     "the package is required but not signed (no " + CString(kSignatureFileName) +
                         ")",
                     "cannot know the package is the publisher's: whoever can write the update "
                     "folder can keep the program from starting on every PC (publish with --key, "
                     "and install publickey)");
}

// What "prune" removes is told by what the package delivers, which a
// package publish made names in its index: a hand-made one names nothing
// a reader can check before it removes.
void CheckPrune(Findings& findings, const Package& package) {
    if (!package.settings.prune)
        return;
    findings.Add(Severity::Note, "prune",
                 "once the package lands whole, the files the package before it delivered "
                 "and it does not are removed",
                 "removes them, but for files changed since they were placed, files no package "
                 "delivered, options.ini, the launcher, the log and anything reached through a "
                 "link; launchers built before prune ignore the key and remove nothing");
    // A package on a web server counts as indexed without a look at the disk. In a folder either
    // of the two files is enough.
    const bool indexed =
        package.remote ||
        GetFileAttributesA(package.updatePath + kIndexFileName) != INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesA(package.updatePath + kSignatureFileName) != INVALID_FILE_ATTRIBUTES;
    if (!indexed)
        findings.Add(Severity::Warning, "prune",
                     "the package has no index of what it delivers (package.index or "
                     "package.sig): it was not made by loader-pack publish",
                     "removes whatever the previous package delivered that this walk does "
                     "not find: a file missing from the package by mistake is removed from "
                     "every PC");
}

// Compares the last part of each dirs entry with those before it, so a pair is reported once,
// against the later entry. "a\bin" and "b\bin" give one finding; a third entry ending in bin adds
// two more.
void CheckFolderNames(Findings& findings, const CStringArray& dirs) {
    for (int i = 0; i < dirs.GetSize(); ++i) {
        for (int j = 0; j < i; ++j) {
            // A trailing backslash is taken off first, so that "a\bin\" and "b\bin" are both
            // compared as bin.
            const CString name = LastPathComponent(WithoutTrailingBackslash(dirs[i]));
            if (SamePath(name, LastPathComponent(WithoutTrailingBackslash(dirs[j]))))
                findings.Add(Severity::Warning, dirs[i],
                             "two dirs entries end in the same name, " + name,
                             "merges both into one folder " + name);
        }
    }
}

} // namespace

const char* SeverityName(Severity severity) {
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        return "note";
    }
    return "?";
}

// Reads the package and hands it to the overload below. The settings path is built from the folder
// as the package holds it, not from packageFolder as it was typed.
std::vector<Finding> LintPackage(const CString& packageFolder, const CString& installFolder) {
    const Package package = ReadPackage(packageFolder);
    return LintPackage(package, PackageSettingsPath(package.updatePath), installFolder);
}

// Takes a package already read, with the path of its settings file beside it, because the raw
// checks need a file to open and the package itself may lie on a web server. The verifier is only
// passed on to the planned copy.
std::vector<Finding> LintPackage(const Package& package, const CString& settings,
                                 const CString& installFolder, const CopyVerifier* verifier) {
    Findings findings;
    // Without settings there are no keys or lists to judge, so this one finding is returned alone.
    if (!package.settings.found) {
        findings.Add(Severity::Error, kSettingsFileName, "the package has no options.ini",
                     "reads the package id as none and never applies the package");
        return findings.Take();
    }
    if (StartsWithByteOrderMark(settings))
        findings.Add(Severity::Error, kSettingsFileName,
                     "a UTF-8 byte-order mark stands before [update]",
                     "may not find the section on Windows: the package then reads as none "
                     "and is never applied");

    // The length is taken from the raw value, so an id over the limit is seen as it was written.
    const RawSetting verid = ReadRawSetting(settings, "verid");
    if (!verid.present)
        findings.Add(Severity::Error, "verid", "the package has no verid",
                     "reads its id as none and never applies the package");
    else if (verid.value.GetLength() > kVersionIdLimit)
        findings.Add(Severity::Error, "verid",
                     "the id is " + Number(verid.value.GetLength()) + " bytes long",
                     "reads only its first " + Number(kVersionIdLimit) +
                         " bytes: two ids that share them compare equal "
                         "and the later package is never applied");

    CheckKeys(findings, settings, kPackageKeys, kPackageKeyCount);
    CheckAdmissionKeys(findings, package.settings);
    CheckRequiredKey(findings, package, settings);
    CheckPrune(findings, package);
    // A raw read tells a missing key from an empty one. Only a list that is present is measured,
    // against the bound of its own kind.
    const RawSetting files = ReadRawSetting(settings, "files");
    if (!files.present)
        findings.Add(Severity::Error, "files", "the package has no files key",
                     "reads the list as the one entry none, copies nothing for it and "
                     "records the id");
    else
        CheckListLength(findings, "files", files.value, kFileListBound, package.files);
    const RawSetting dirs = ReadRawSetting(settings, "dirs");
    if (!dirs.present)
        findings.Add(Severity::Error, "dirs", "the package has no dirs key",
                     "reads the list as the one entry none and makes an empty folder none "
                     "in every install");
    else
        CheckListLength(findings, "dirs", dirs.value, kFolderListBound, package.dirs);

    // These see the lists as the launcher takes them, so entries lost to the bound are named above
    // and not judged again here.
    CheckEntries(findings, "files", package.files);
    CheckEntries(findings, "dirs", package.dirs);
    CheckFolderNames(findings, package.dirs);
    CheckWalk(findings, package, installFolder, verifier);

    // Id 5 as published means the files value "5\*", no dirs and a folder 5 in the package. All
    // three must hold; otherwise the files are taken to lie in the open, where a copy can meet
    // them half replaced.
    const CString published = package.settings.versionId + "\\*";
    const bool publishLayout =
        package.settings.files == published && package.dirs.GetSize() == 0 &&
        HoldsFolder(package, package.updatePath + package.settings.versionId);
    if (!publishLayout)
        findings.Add(Severity::Note, "files", "the package's files lie in the update folder itself",
                     "copies them as they are at the moment: files replaced while a PC copies "
                     "can give it half of each version (loader-pack publish replaces a "
                     "package in one step)");
    return findings.Take();
}

// Judges the settings on one PC. Keys are compared with the install's own table, and several tests
// read the raw value beside the parsed one, because a value that was not accepted would otherwise
// look like one never written.
std::vector<Finding> LintInstalledSettings(const CString& installFolder) {
    Findings findings;
    const CString file = InstalledSettingsPath(installFolder);
    // A folder that does not exist yet is where a package is thought to land.
    if (!IsFolder(installFolder))
        return findings.Take();
    // Ends with this finding alone, since every later test reads the file.
    if (KindOf(file) != PathKind::File) {
        findings.Add(Severity::Warning, kSettingsFileName, "the install folder has no options.ini",
                     "looks for the package under the bare name and never updates from a share");
        return findings.Take();
    }
    CheckKeys(findings, file, kInstalledKeys, kInstalledKeyCount);
    const InstalledSettings installed = ReadInstalledSettings(file);
    // At most one of these findings is given. A single folder source is relative when the path in
    // use differs from the written one with a backslash added: "pkg" gives "pkg\", while the
    // launcher uses a path below its own folder. Several sources, or one on the web, draw only a
    // note.
    if (!installed.hasUpdatePath || installed.updatePathAsWritten.IsEmpty())
        findings.Add(Severity::Warning, "updatepath", "the install names no update folder",
                     "never updates");
    else if (installed.sources.size() == 1 && !installed.sources[0].web &&
             !(installed.updatePath == AddTrailingBackslash(installed.updatePathAsWritten)))
        findings.Add(Severity::Warning, "updatepath", "the update folder is a relative path",
                     "takes it from its own folder: " + installed.updatePath);
    else if (installed.sources.size() > 1 ||
             (installed.sources.size() == 1 && installed.sources[0].web))
        findings.Add(Severity::Note, "updatepath", "the sources are tried in order",
                     "updates from the first that answers; lint checks the package it is given");
    // A key that is present but empty is not the same as no key: signatures are demanded, and none
    // can pass.
    if (installed.hasPublicKey && installed.publicKey.IsEmpty())
        findings.Add(Severity::Error, "publickey", "the key is empty",
                     "refuses every package until it holds the publisher's public key");
    if (!installed.hasPublicKey && ReadRawSetting(file, "product").present)
        findings.Add(Severity::Warning, "product", "a product without a publickey",
                     "checks no signature, so the product binds nothing");
    const RawSetting sequence = ReadRawSetting(file, "sequence");
    unsigned long long number = 0;
    // The outcome depends on publickey, so the text does too. Without one, a sequence that does
    // not parse draws this finding and the next.
    if (sequence.present && !ParseSequence(sequence.value, number))
        findings.Add(Severity::Error, "sequence",
                     "the sequence \"" + sequence.value + "\" is not a number of at most 18 digits",
                     installed.hasPublicKey
                         ? CString("takes it as the highest and refuses every signed package")
                         : CString("ignores it while there is no publickey; once one is "
                                   "added, refuses every signed package"));
    if (sequence.present && !installed.hasPublicKey)
        findings.Add(Severity::Warning, "sequence", "a sequence without a publickey",
                     "checks no signature, so the sequence does nothing");
    // Present in the file yet 0 seconds once parsed means the value was not accepted; with no key
    // at all there is nothing to report.
    const RawSetting prefetch = ReadRawSetting(file, "prefetch");
    if (prefetch.present && installed.prefetchSeconds == 0)
        findings.Add(Severity::Warning, "prefetch",
                     "the prefetch \"" + prefetch.value + "\" is not a number of seconds from " +
                         Number(kPrefetchMinSeconds) + " to " + Number(kPrefetchMaxSeconds),
                     "fetches nothing ahead: the box stands for the whole copy");
    // The launcher takes the ring whole: one with a separator matches no
    // package's list, which is split at them.
    if (installed.ring.Find(";") >= 0 || installed.ring.Find(",") >= 0)
        findings.Add(Severity::Warning, "ring",
                     "the ring \"" + installed.ring + "\" holds a separator (; or ,)",
                     "waits for every package that has rings: only packages without them "
                     "reach this PC");
    return findings.Take();
}
