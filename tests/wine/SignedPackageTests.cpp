// Signed packages: a launcher with a public key in its installed settings
// applies a package only as its publisher signed it, and keeps its settings.
#include "crypto/Base64.h"
#include "crypto/Ecdsa.h"
#include "settings/InstalledSettings.h"
#include "system/ErrorText.h"
#include "system/FileIdentity.h"
#include "tests/wine/PackFixture.h"
#include "update/copy/FileArrival.h"
#include "update/package/PackageManifest.h"
#include "update/run/UpdateCheck.h"

#include <aclapi.h>
#include <sddl.h>

#include <functional>
#include <memory>
#include <set>

namespace {

const std::vector<std::string> kReleaseFiles = {"app.dll", "readme.txt", "help\\index.txt"};

class SignedPackage : public PackFixture {
protected:
    void SetUp() override {
        PackFixture::SetUp();
        for (const char* name : {"publisher", "intruder"}) {
            const PackRun key = Pack("keygen " + Quoted(keys / (std::string(name) + ".key")));
            ASSERT_EQ(key.exitCode, 0u) << key.output;
            publicKeys.push_back(key.output.substr(0, key.output.find_first_of("\r\n")));
        }
        ASSERT_EQ(publicKeys[0].size(), 88u) << publicKeys[0];
        MakeTree(release.Path(), kReleaseFiles);
    }

    // Signed with key, or unsigned when key is null.
    PackRun Publish(const char* key, const char* verid = "2", const std::string& more = "") {
        return Pack("publish " + Quoted(release.Path()) + " " + Quoted(package.Path()) +
                    " --verid " + verid +
                    (key ? " --key " + Quoted(keys / (std::string(key) + ".key")) : "") + " " +
                    more);
    }

    // folder, made, with the release's content.
    static void CopyOfTheRelease(const std::string& folder) {
        CreateDirectoryA(folder.c_str(), nullptr);
        MakeTree(folder, kReleaseFiles);
    }

    void ClearPackage() {
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
    }

    // What a publisher could sign beyond what publish writes.
    struct Signed {
        std::string files = "2\\*";
        std::string dirs;
        bool skipUnchanged = false;
        std::string product;
        std::string verid = "2"; // also the folder whose files are signed
        const char* rings = nullptr;
        const char* rollout = nullptr;
        unsigned long long sequence = 0;
    };

    // Signs the package folder as it stands with the publisher's key: its
    // options.ini written from what, every file below its version folder hashed.
    void Sign(const Signed& what) {
        WritePackageSettings(
            "verid=" + what.verid + "\r\nfiles=" + what.files + "\r\ndirs=" + what.dirs +
            (what.skipUnchanged ? "\r\nskipunchanged=1" : "") +
            (what.rings ? "\r\nrings=" + std::string(what.rings) : "") +
            (what.rollout ? "\r\nrollout=" + std::string(what.rollout) : "") + "\r\n");
        PackageManifest manifest;
        manifest.versionId = what.verid.c_str();
        manifest.files = what.files.c_str();
        manifest.dirs = what.dirs.c_str();
        manifest.skipUnchanged = what.skipUnchanged;
        manifest.product = what.product.c_str();
        manifest.hasRings = what.rings != nullptr;
        manifest.rings = what.rings ? what.rings : "";
        manifest.hasRollout = what.rollout != nullptr;
        manifest.rollout = what.rollout ? what.rollout : "";
        manifest.sequence = what.sequence;
        const std::string folder = what.verid + "\\";
        for (const auto& entry : Snapshot(package / folder)) {
            if (entry.second == "<dir>")
                continue;
            FileContent content;
            ASSERT_TRUE(ReadFileContent((package / (folder + entry.first)).c_str(), content));
            manifest.Add((folder + entry.first).c_str(), {"", content.size, content.sha256});
        }
        WriteSignatureFile(keys / "publisher.key", manifest);
    }

    // The release copied into the package's version folder, as publish does.
    void CopyRelease() {
        ClearPackage();
        CreateDirectoryA((package / "2").c_str(), nullptr);
        for (const auto& entry : Snapshot(release.Path())) {
            const std::string target = package / ("2\\" + entry.first);
            if (entry.second == "<dir>")
                CreateDirectoryA(target.c_str(), nullptr);
            else
                CopyFileA((release / entry.first).c_str(), target.c_str(), FALSE);
        }
    }

    // The installed settings with the publisher's key and the given lines.
    void InstallWithKey(const std::string& more = "") {
        InstallWith("publickey=" + publicKeys[0] + "\r\n" + more);
    }

    void InstallWith(const std::string& lines) {
        ASSERT_TRUE(WriteFileText(install / "options.ini",
                                  "[update]\r\nupdatepath=" + package.Path() + "\r\nverid=1\r\n" +
                                      lines + "log=update.log\r\n"));
        for (const auto& entry : Installed())
            RemoveTree(install / entry.first);
        MakeTree(install.Path(), {"app.dll"});
        ASSERT_TRUE(WriteFileText(install / "app.dll", "old app.dll"));
    }

    TempFolder keys{"loader keys"};
    TempFolder release{"loader release"};
    std::vector<std::string> publicKeys;
};

TEST_F(SignedPackage, ASignedPackageApplies) {
    ASSERT_EQ(Publish("publisher").exitCode, 0u);
    InstallWithKey();
    RunLoader("signed");
    EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " signed");
    EXPECT_EQ(InstalledVersionId(), "2");
    EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll");
    EXPECT_EQ(ReadFileText(install / "help\\index.txt"), "help\\index.txt");
    EXPECT_EQ(LastOutcome(), "outcome:     recorded 2");
    // Every run's log tells whether it was checked.
    const std::string log = ReadFileText(install / "update.log");
    EXPECT_NE(log.find("\nsignature:   checked (publickey)\r\n"), std::string::npos) << log;
}

// A file of size bytes that takes no room: read whole, it would keep the
// program from starting for hours.
bool MakeHugeSparseFile(const std::string& path, long long size) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool made = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return made;
}

const long long kTerabyte = 1LL << 40;

// Whatever was changed after signing, or signed in a way the launcher does
// not take, the package is not applied at all: nothing is replaced, the id
// is not recorded, the log says why, and the program starts all the same.
// Only a refusal that needs a look at the package's files shows the box.
TEST_F(SignedPackage, APackageNotAsSignedIsRefusedWhole) {
    const auto publish = [&] { ASSERT_EQ(Publish("publisher").exitCode, 0u); };
    const auto setting = [&](const char* key, const char* value) {
        WritePrivateProfileStringA("update", key, value, (package / "options.ini").c_str());
    };
    const struct {
        const char* name;
        std::function<void()> prepare; // publishes or signs the package
        std::function<void()> tamper;
        std::string installed; // more lines of the installed settings
        const char* why;
    } cases[] = {
        {"a file changed", publish, [&] { WriteFileText(package / "2\\readme.txt", "changed"); },
         "", "differs from what was signed"},
        {"a file added", publish, [&] { WriteFileText(package / "2\\extra.dll", "extra"); }, "",
         "is not covered by the signature"},
        {"a signed file deleted", publish,
         [&] { DeleteFileA((package / "2\\help\\index.txt").c_str()); }, "",
         "help\\index.txt is signed but missing from the package"},
        {"a list changed", publish, [&] { setting("dirs", "2\\help"); }, "",
         "the package's lists differ from the signed ones"},
        {"the id changed", publish, [&] { setting("verid", "3"); }, "",
         "the package's id differs from the signed one"},
        {"skipunchanged set on the share", publish, [&] { setting("skipunchanged", "1"); }, "",
         "the package's skipunchanged differs from the signed one"},
        {"a signed list with a \".\" step",
         [&] {
             Sign({"2\\*", "2\\help\\.", false, ""});
         },
         [] {}, "", "has a \".\", \"..\" or \"/\" step"},
        {"a signed list with a \"/\"",
         [&] {
             Sign({"2/*", "", false, ""});
         },
         [] {}, "", "has a \".\", \"..\" or \"/\" step"},
        {"a huge file in place of a signed one", publish,
         [&] { ASSERT_TRUE(MakeHugeSparseFile(package / "2\\readme.txt", kTerabyte)); }, "",
         "readme.txt differs from what was signed"},
        {"signed with another key", publish, [&] { ASSERT_EQ(Publish("intruder").exitCode, 0u); },
         "", "the package's signature does not verify with the installed public key"},
        {"no signature file", publish, [&] { DeleteFileA((package / "package.sig").c_str()); }, "",
         "the package has no signature file"},
        {"an empty publickey", publish, [] {}, "publickey=\r\n",
         "the installed publickey is empty"},
        {"a damaged publickey", publish, [] {}, "publickey=AAAA\r\n",
         "the installed publickey is not a public key"},
        {"signed for no product", publish, [] {},
         "publickey=" + publicKeys[0] + "\r\nproduct=Ledger\r\n",
         "the package is signed for no product, the install is Ledger"},
        {"signed for another product",
         [&] {
             Sign({"2\\*", "", false, "Payroll"});
         },
         [] {}, "publickey=" + publicKeys[0] + "\r\nproduct=Ledger\r\n",
         "the package is signed for Payroll, the install is Ledger"},
        {"the rollout widened on the share",
         [&] {
             Sign({"2\\*", "", false, "", "2", nullptr, "0"});
         },
         [&] { setting("rollout", "100"); }, "",
         "the package's rollout differs from the signed one"},
        // What the signature does not cover decides nothing: not waiting,
        // refused.
        {"a rollout of 0 added on the share", publish, [&] { setting("rollout", "0"); }, "",
         "the package's rollout differs from the signed one"},
        {"rings added on the share", publish, [&] { setting("rings", "nobody"); }, "",
         "the package's rings differ from the signed ones"},
        {"the rings dropped on the share",
         [&] {
             Sign({"2\\*", "", false, "", "2", "pilot"});
         },
         [&] { setting("rings", nullptr); }, "", "the package's rings differ from the signed ones"},
        // A genuine package put back after a newer one was applied.
        {"a replayed older package",
         [&] {
             Sign({"2\\*", "", false, "", "2", nullptr, nullptr, 3});
         },
         [] {}, "publickey=" + publicKeys[0] + "\r\nsequence=5\r\n",
         "older than a package already applied"},
        {"a package signed before sequences", [&] { Sign({}); }, [] {},
         "publickey=" + publicKeys[0] + "\r\nsequence=5\r\n",
         "older than a package already applied"},
        {"a damaged installed sequence", publish, [] {},
         "publickey=" + publicKeys[0] + "\r\nsequence=5x\r\n",
         "the installed sequence is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRelease();
        c.prepare();
        InstallWith(c.installed.empty() ? "publickey=" + publicKeys[0] + "\r\n" : c.installed);
        c.tamper();
        const Tree before = Installed();

        const std::string why = c.why;
        const bool byFile = why.find("differs from what was signed") != std::string::npos ||
                            why.find("is not covered by the signature") != std::string::npos ||
                            why.find("is signed but missing") != std::string::npos;
        EXPECT_EQ(RunWatchingForTheBox("refused"), byFile);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " refused");
        EXPECT_EQ(InstalledVersionId(), "1");
        Tree after = Installed();
        after.erase("update.log");
        EXPECT_EQ(after, before) << "something was replaced";
        EXPECT_NE(LastOutcome().find(std::string("outcome:     not applied: ")), std::string::npos)
            << LastOutcome();
        EXPECT_NE(LastOutcome().find(c.why), std::string::npos) << LastOutcome();
        // The huge file goes before anything reads the package whole.
        DeleteFileA((package / "2\\readme.txt").c_str());
    }
}

// A signed run records the highest sequence it applied, with the hash of what
// it signed, before the id, and the sequence never goes down: a lower one is
// refused, and an equal one only comes again with the very package applied
// with it (its id lost, say), never with another id or other signed content.
TEST_F(SignedPackage, TheSequenceAppliedIsRecordedAndNeverGoesDown) {
    const struct {
        const char* name;
        const char* verid;
        unsigned long long sequence;
        bool skipUnchanged;    // other signed content at the same id
        const char* installAt; // the installed id written before the start, or null
        const char* installedAfter;
        const char* sequenceAfter;
        const char* why; // the refusal, or null when applied
    } starts[] = {
        {"applied", "2", 5, false, nullptr, "2", "5", nullptr},
        {"a lower sequence", "3", 4, false, nullptr, "2", "5", "older than a package"},
        {"the same sequence, another id", "3", 5, false, nullptr, "2", "5",
         "its sequence is that of the package already applied"},
        {"the very package again, its id lost", "2", 5, false, "1", "2", "5", nullptr},
        {"the same sequence and id, other content", "2", 5, true, "1", "1", "5",
         "its sequence is that of the package already applied"},
        {"signed before sequences", "4", 0, false, nullptr, "1", "5", "older than a package"},
        {"a higher sequence", "4", 9, false, nullptr, "4", "9", nullptr},
    };
    InstallWithKey();
    std::string hashOf5;
    for (const auto& s : starts) {
        SCOPED_TRACE(s.name);
        ClearPackage();
        CopyOfTheRelease(package / s.verid);
        Signed what;
        what.verid = s.verid;
        what.files = std::string(s.verid) + "\\*";
        what.skipUnchanged = s.skipUnchanged;
        what.sequence = s.sequence;
        Sign(what);
        if (s.installAt != nullptr) {
            ASSERT_TRUE(WritePrivateProfileStringA("update", "verid", s.installAt,
                                                   (install / "options.ini").c_str()));
        }
        DeleteFileA(record.c_str());
        EXPECT_EQ(RunLoader("sequence"), 0u);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " sequence");
        EXPECT_EQ(InstalledVersionId(), s.installedAfter) << LastOutcome();
        EXPECT_EQ(InstalledSetting("sequence"), s.sequenceAfter);
        if (s.why != nullptr) {
            EXPECT_NE(LastOutcome().find(s.why), std::string::npos) << LastOutcome();
        } else {
            EXPECT_EQ(LastOutcome(), std::string("outcome:     recorded ") + s.verid);
        }
        // The hash recorded is that of the package applied at the sequence.
        const std::string hash = InstalledSetting("signedhash");
        EXPECT_EQ(hash.size(), 64u) << hash;
        if (std::string(s.sequenceAfter) == "5") {
            if (hashOf5.empty())
                hashOf5 = hash;
            EXPECT_EQ(hash, hashOf5);
        } else {
            EXPECT_NE(hash, hashOf5);
        }
    }
}

// What a signed run installs is the signed content and nothing else of the
// share: no attributes set there, no folder that no signed file needs, no
// file left because its size and time were made to match.
TEST_F(SignedPackage, ASignedRunInstallsTheSignedContentOnly) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string installed;
        std::function<void()> check;
    } cases[] = {
        {"attributes set on the share stay there",
         [&] {
             ASSERT_EQ(Publish("publisher").exitCode, 0u);
             SetFileAttributesA((package / "2\\app.dll").c_str(), FILE_ATTRIBUTE_HIDDEN |
                                                                      FILE_ATTRIBUTE_SYSTEM |
                                                                      FILE_ATTRIBUTE_READONLY);
         },
         "",
         [&] {
             EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll");
             EXPECT_EQ(
                 GetFileAttributesA((install / "app.dll").c_str()) &
                     (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
                 0u);
         }},
        {"a folder named like a future file is not made",
         [&] {
             ASSERT_EQ(Publish("publisher").exitCode, 0u);
             CreateDirectoryA((package / "2\\future.dll").c_str(), nullptr);
         },
         "",
         [&] {
             EXPECT_EQ(GetFileAttributesA((install / "future.dll").c_str()),
                       INVALID_FILE_ATTRIBUTES);
         }},
        {"a file made to look unchanged is replaced",
         [&] {
             WriteFileText(release / "app.dll", "new app.dll");
             CopyRelease();
             Sign({"2\\*", "", true, ""});
         },
         "", [&] { EXPECT_EQ(ReadFileText(install / "app.dll"), "new app.dll"); }},
        {"the product compares without regard to case",
         [&] {
             CopyRelease();
             Sign({"2\\*", "", false, "LEDGER"});
         },
         "product=Ledger\r\n", [&] { EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll"); }},
        {"names of the launcher's own planted in the version folder are not taken",
         [&] {
             ASSERT_EQ(Publish("publisher").exitCode, 0u);
             MakeTree(package.Path(), {"2\\~ldr.stage\\files\\evil.dll", "2\\~LDR.published",
                                       "2\\help\\~ldr.x.dll"});
         },
         "",
         [&] {
             EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll");
             for (const char* name : {"~ldr.stage", "~LDR.published", "help\\~ldr.x.dll"})
                 EXPECT_EQ(GetFileAttributesA((install / name).c_str()), INVALID_FILE_ATTRIBUTES)
                     << name;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        MakeTree(release.Path(), {"app.dll", "readme.txt", "help\\index.txt"});
        c.prepare();
        InstallWithKey(c.installed);
        // "old app.dll", made to have the size and time of the package's file.
        const std::string shipped = package / "2\\app.dll";
        if (ReadFileText(shipped).size() == std::string("old app.dll").size()) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            GetFileAttributesExA(shipped.c_str(), GetFileExInfoStandard, &data);
            const HANDLE file = CreateFileA((install / "app.dll").c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                            nullptr, OPEN_EXISTING, 0, nullptr);
            SetFileTime(file, nullptr, nullptr, &data.ftLastWriteTime);
            CloseHandle(file);
        }
        RunLoader("signed");
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " signed");
        EXPECT_EQ(InstalledVersionId(), "2") << LastOutcome();
        c.check();
        SetFileAttributesA((package / "2\\app.dll").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A package cannot switch the check off, swap the key or move the launcher
// elsewhere: its options.ini, though signed, does not replace the installed
// settings, which after the run hold what they held and the new id, nothing
// of the package's file.
TEST_F(SignedPackage, APackageCannotReplaceTheInstalledSettings) {
    TempFolder other{"loader other package"};
    const struct {
        const char* name;
        std::string settings; // the package's options.ini below [update]
    } cases[] = {
        {"without the key", "updatepath=" + package.Path() + "\r\n"},
        {"with the key, naming another update folder and log",
         "updatepath=" + other.Path() + "\r\npublickey=" + publicKeys[0] +
             "\r\nlog=package.log\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        ASSERT_TRUE(WriteFileText(release / "options.ini", "[update]\r\n" + c.settings));
        ASSERT_EQ(Publish("publisher", "2", "--allow-settings").exitCode, 0u);
        // The sequence the publish signed, as the key's record keeps it.
        const std::string keyRecord = ReadFileText(keys / "publisher.key.sequence");
        const std::string sequence = keyRecord.substr(9, keyRecord.find('\r') - 9);
        ASSERT_EQ("sequence=" + sequence + "\r\n", keyRecord);
        InstallWithKey();
        RunLoader("kept");
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " kept");
        EXPECT_EQ(InstalledVersionId(), "2");
        // The launcher's own record of the sequence it applied and of what
        // was signed with it, beside the id.
        std::map<std::string, std::string> found = ReadRecord(install / "options.ini");
        EXPECT_EQ(found["signedhash"].size(), 64u);
        found.erase("signedhash");
        const std::map<std::string, std::string> expected = {{"updatepath", package.Path()},
                                                             {"verid", "2"},
                                                             {"sequence", sequence},
                                                             {"publickey", publicKeys[0]},
                                                             {"log", "update.log"}};
        EXPECT_EQ(found, expected) << ReadFileText(install / "options.ini");
        const std::string log = ReadFileText(install / "update.log");
        EXPECT_NE(
            log.find("  skipped         " + install.Path() +
                     "options.ini: a launcher that checks signatures keeps its own settings file"),
            std::string::npos)
            << log;
    }
}

// The attacker's change, made once, as the first file is about to be copied:
// after the package was checked.
std::function<void()> g_change;

void ChangeOnFirstCopy(const CString&) {
    if (g_change) {
        const std::function<void()> change = g_change;
        g_change = nullptr;
        change();
    }
}

// A share that changes between the check and the copy changes nothing of what
// the run installs: the lists and settings checked are the ones used, each
// file is copied as signed or not at all, and a run that did not bring the
// whole signed set is not recorded.
TEST_F(SignedPackage, AChangeBetweenCheckAndCopyInstallsNothingUnsigned) {
    const struct {
        const char* name;
        std::function<void()> change;
        const char* recorded;
        const char* logged; // in the log's outcome or its failures
    } cases[] = {
        {"the folder list pointed at the package's settings file",
         [&] {
             WritePrivateProfileStringA("update", "dirs", "2\\.",
                                        (package / "options.ini").c_str());
         },
         "2", "recorded 2"},
        {"the id flipped",
         [&] {
             WritePrivateProfileStringA("update", "verid", "3", (package / "options.ini").c_str());
         },
         "1", "the package changed during the run (its id is now 3)"},
        {"a file dropped into the version folder",
         [&] { WriteFileText(package / "2\\help\\dropped.dll", "dropped"); }, "1",
         "it differs from what the package's signature covers"},
        {"a signed file deleted", [&] { DeleteFileA((package / "2\\readme.txt").c_str()); }, "1",
         "it is signed but did not arrive"},
        {"a signed file swapped for a huge one",
         [&] { ASSERT_TRUE(MakeHugeSparseFile(package / "2\\readme.txt", kTerabyte)); }, "1",
         "it differs from what the package's signature covers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        // The release brings a settings file of its own, which a checking
        // launcher never installs.
        ASSERT_TRUE(WriteFileText(release / "options.ini",
                                  "[update]\r\nupdatepath=" + package.Path() + "\r\n"));
        ASSERT_EQ(Publish("publisher", "2", "--allow-settings").exitCode, 0u);
        InstallWithKey();
        g_change = c.change;
        RunUpdateCheck(install.Path().c_str(),
                       ReadInstalledSettings((install / "options.ini").c_str()), ChangeOnFirstCopy);
        EXPECT_FALSE(g_change) << "the change was not made";
        EXPECT_EQ(InstalledVersionId(), c.recorded);
        EXPECT_EQ(ReadRecord(install / "options.ini").count("publickey"), 1u)
            << ReadFileText(install / "options.ini");
        EXPECT_FALSE(FileExists(install / "help\\dropped.dll"));
        EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll");
        const std::string log = ReadFileText(install / "update.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        DeleteFileA((package / "2\\readme.txt").c_str());
    }
}

// Whoever can write to the update folder cannot get files signed or
// published: a version folder that is there already must hold exactly the
// release, or publish, signed or not, changes nothing on the share.
TEST_F(SignedPackage, AVersionFolderThatDiffersFromTheReleaseIsLeftAlone) {
    const struct {
        const char* name;
        bool earlierPackage;                           // a signed package 1 is there first
        std::function<void(const std::string&)> plant; // into the version folder
    } cases[] = {
        {"the attacker's files on an empty share", false,
         [](const std::string& folder) { MakeTree(folder, {"evil.dll"}); }},
        {"the attacker's files", true,
         [](const std::string& folder) {
             MakeTree(folder, {"app.dll", "evil.dll"});
         }},
        {"the release and one file more", true,
         [](const std::string& folder) {
             CopyOfTheRelease(folder);
             MakeTree(folder, {"help\\evil.dll"});
         }},
        {"the release less one file", true,
         [](const std::string& folder) {
             CopyOfTheRelease(folder);
             DeleteFileA((folder + "readme.txt").c_str());
         }},
        {"the release with a file changed in place", true,
         [](const std::string& folder) {
             CopyOfTheRelease(folder);
             WriteFileText(folder + "app.dll", "evi.dll");
         }},
        {"the release and an empty folder more", true,
         [](const std::string& folder) {
             CopyOfTheRelease(folder);
             MakeTree(folder, {"plugins\\"});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        if (c.earlierPackage) {
            ASSERT_TRUE(WriteFileText(release / "app.dll", "app.dll 1"));
            ASSERT_EQ(Publish("publisher", "1").exitCode, 0u);
            ASSERT_TRUE(WriteFileText(release / "app.dll", "app.dll"));
        }
        CreateDirectoryA((package / "2").c_str(), nullptr);
        c.plant(package / "2\\");
        const Tree before = Snapshot(package.Path());

        for (const char* key : {"publisher", static_cast<const char*>(nullptr)}) {
            SCOPED_TRACE(key ? "signed" : "unsigned");
            const PackRun run = Publish(key);
            EXPECT_EQ(run.exitCode, 1u) << run.output;
            EXPECT_NE(run.output.find("nothing was published"), std::string::npos) << run.output;
            EXPECT_EQ(Snapshot(package.Path()), before);
        }
        EXPECT_EQ(FileExists(package / "package.sig"), c.earlierPackage);
        EXPECT_EQ(FileExists(package / "options.ini"), c.earlierPackage);
        EXPECT_EQ(ReadFileText(package / "package.sig").find("evil"), std::string::npos);
    }
}

// A version folder that holds exactly the release is published and signed as
// if publish had copied it, and launchers that check signatures apply it.
TEST_F(SignedPackage, AVersionFolderEqualToTheReleaseIsSignedAndApplies) {
    const struct {
        const char* name;
        std::function<void()> before;
    } cases[] = {
        {"copied there, named by nothing", [&] { CopyOfTheRelease(package / "2\\"); }},
        {"published unsigned", [&] { ASSERT_EQ(Publish(nullptr).exitCode, 0u); }},
        {"published signed", [&] { ASSERT_EQ(Publish("publisher").exitCode, 0u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        c.before();
        const PackRun run = Publish("publisher");
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        // The folder is proven by its kept signature; an unsigned mark would
        // make launchers built before it refuse the package.
        EXPECT_FALSE(FileExists(package / "2\\~ldr.published"));
        InstallWithKey();
        RunLoader("signed");
        EXPECT_EQ(InstalledVersionId(), "2");
        EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll");
        EXPECT_EQ(LastOutcome(), "outcome:     recorded 2");
    }
}

// --product signs the product's name into the manifest. A name is 1 to 100
// printable ASCII characters without a blank at either end; others, and
// --product without --key, are bad usage that publishes nothing.
TEST_F(SignedPackage, TheProductNameIsSignedAndChecked) {
    for (const std::string& name :
         {std::string("My App"), std::string(100, 'p'), std::string("a|b=c ~!")}) {
        SCOPED_TRACE(name);
        ClearPackage();
        const PackRun run = Publish("publisher", "2", "--product \"" + name + "\"");
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_NE(ReadFileText(package / "package.sig").find("|product=" + name + "\r\n"),
                  std::string::npos)
            << ReadFileText(package / "package.sig");
    }
    const struct {
        const char* name;
        std::string options;
    } bad[] = {
        {"empty", "--key " + Quoted(keys / "publisher.key") + " --product \"\""},
        {"101 bytes",
         "--key " + Quoted(keys / "publisher.key") + " --product " + std::string(101, 'p')},
        {"a tab", "--key " + Quoted(keys / "publisher.key") + " --product \"a\tb\""},
        {"not ASCII", "--key " + Quoted(keys / "publisher.key") + " --product caf\xE9"},
        {"a leading blank", "--key " + Quoted(keys / "publisher.key") + " --product \" app\""},
        {"a trailing blank", "--key " + Quoted(keys / "publisher.key") + " --product \"app \""},
        {"without --key", "--product app"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        const PackRun run = Pack("publish " + Quoted(release.Path()) + " " +
                                 Quoted(package.Path()) + " --verid 2 " + c.options);
        EXPECT_EQ(run.exitCode, 2u) << run.output;
        EXPECT_NE(run.output.find("see: loader-pack publish --help"), std::string::npos)
            << run.output;
        EXPECT_EQ(Snapshot(package.Path()), Tree());
    }
}

// The private key must not travel with what is published.
TEST_F(SignedPackage, AKeyInTheReleaseOrTheUpdateFolderIsRefused) {
    for (const TempFolder* folder : {&release, &package}) {
        SCOPED_TRACE(folder->Path());
        ClearPackage();
        const PackRun key = Pack("keygen " + Quoted(*folder / "inside.key"));
        ASSERT_EQ(key.exitCode, 0u) << key.output;
        const Tree before = Snapshot(package.Path());
        const PackRun run =
            Pack("publish " + Quoted(release.Path()) + " " + Quoted(package.Path()) +
                 " --verid 2 --key " + Quoted(*folder / "inside.key"));
        EXPECT_EQ(run.exitCode, 2u) << run.output;
        EXPECT_EQ(Snapshot(package.Path()), before);
        DeleteFileA((*folder / "inside.key").c_str());
        DeleteFileA((*folder / "inside.key.sequence").c_str());
    }
}

// The system's words for why step failed, as loader-pack names them.
std::string ReasonOf(const std::function<bool()>& step) {
    if (step())
        return "(the step did not fail)";
    return SystemErrorText(GetLastError()).GetString();
}

// Top-level folders of folder (which ends in a backslash).
std::set<std::string> FoldersIn(const std::string& folder) {
    std::set<std::string> folders;
    for (const auto& entry : Snapshot(folder))
        if (entry.second == "<dir>" && entry.first.find('\\') == entry.first.size() - 1)
            folders.insert(entry.first.substr(0, entry.first.size() - 1));
    return folders;
}

// publish writes nothing it did not check and takes back what it wrote when
// it cannot finish: each case is a way a publish went wrong, with what it
// must say and what must then be on the share.
TEST_F(SignedPackage, PublishWritesOnlyWhatItChecked) {
    HANDLE held = INVALID_HANDLE_VALUE;
    const std::string key = " --key " + Quoted(keys / "publisher.key");
    const std::string releaseAndShare =
        "publish " + Quoted(release.Path()) + " " + Quoted(package.Path()) + " --verid 2";
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string arguments;
        DWORD exitCode;
        std::vector<std::string> shown;
        bool unchanged; // the share and the release are as they were before
        std::function<void()> check = {};
    } cases[] = {
        {"an id published again with other content",
         [&] {
             ASSERT_EQ(Publish("publisher").exitCode, 0u);
             WriteFileText(release / "app.dll", "app.dll 2");
             DeleteFileA((release / "readme.txt").c_str());
             MakeTree(release.Path(), {"new.txt"});
         },
         releaseAndShare + key + " --json",
         1,
         {R"("differences":[{"path":"app.dll","what":"differs"},{"path":"new.txt","what":"missing"},{"path":"readme.txt","what":"extra"}])",
          "  differs    app.dll", "  missing    new.txt", "  extra      readme.txt"},
         true},
        {"the update folder inside the release",
         [] {},
         "publish " + Quoted(release.Path()) + " " + Quoted(release / "updates") + " --verid 2",
         2,
         {"the update folder " + release / "updates\\ lies in the release " + release.Path()},
         true},
        {"the release inside the update folder",
         [&] { CopyOfTheRelease(package / "release\\"); },
         "publish " + Quoted(package / "release") + " " + Quoted(package.Path()) + " --verid 2",
         2,
         {"the release " + package / "release\\ lies in the update folder " + package.Path()},
         true},
        {"another publish holds the lock",
         [&] {
             held = CreateFileA((package / "loader-pack.lock").c_str(),
                                GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         },
         releaseAndShare + key + " --wait 1",
         1,
         {"the lock " + package / "loader-pack.lock was not taken in 1 s"},
         true},
        {"a publish cut off left its staging folder",
         [&] {
             ASSERT_EQ(Publish("publisher", "1").exitCode, 0u);
             MakeTree(package.Path(), {"3.staging\\app.dll", "notes.staging", "mine\\a.txt"});
         },
         releaseAndShare + key,
         0,
         {"published 2"},
         false,
         [&] {
             EXPECT_FALSE(FileExists(package / "3.staging\\app.dll"));
             EXPECT_EQ(FoldersIn(package.Path()),
                       (std::set<std::string>{"1", "2", "loader-pack.signed", "mine"}));
             EXPECT_TRUE(FileExists(package / "notes.staging"));
         }},
        {"the settings cannot be written",
         [&] {
             ASSERT_EQ(Publish("publisher", "1").exitCode, 0u);
             // The one-step replace writes options.ini.new first.
             ASSERT_TRUE(CreateDirectoryA((package / "options.ini.new").c_str(), nullptr));
         },
         releaseAndShare + key,
         1,
         {"writing " + package / "options.ini failed: " + ReasonOf([&] {
              // The same step on a folder of the test's own.
              CreateDirectoryA((elsewhere / "a folder").c_str(), nullptr);
              return CreateFileA((elsewhere / "a folder").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr) != INVALID_HANDLE_VALUE;
          }),
          "nothing was published"},
         true},
        {"a release with its own options.ini",
         [&] { WriteFileText(release / "options.ini", "[update]\r\nupdatepath=\\\\x\\y\r\n"); },
         releaseAndShare + key,
         1,
         {release / "options.ini would be installed on every PC"},
         true},
        {"a release with its own options.ini, meant",
         [&] { WriteFileText(release / "options.ini", "[update]\r\nupdatepath=\\\\x\\y\r\n"); },
         releaseAndShare + key + " --allow-settings",
         0,
         {"published 2", "warning  options.ini: the package's options.ini is among its files"},
         false,
         [&] { EXPECT_TRUE(FileExists(package / "2\\options.ini")); }},
        {"unchanged files left alone",
         [] {},
         releaseAndShare + key + " --skipunchanged",
         0,
         {"published 2"},
         false,
         [&] {
             EXPECT_NE(ReadFileText(package / "options.ini").find("\r\nskipunchanged=1\r\n"),
                       std::string::npos);
             EXPECT_NE(ReadFileText(package / "package.sig").find(" |skipunchanged=1\r\n"),
                       std::string::npos);
             InstallWithKey();
             const std::string kept = install / "readme.txt";
             ASSERT_TRUE(WriteFileText(kept, "readme.txt"));
             ASSERT_TRUE(MakeFileOld(kept));
             const unsigned long long written = LastWriteTime(kept);
             FileIdentity before;
             ASSERT_TRUE(ReadFileIdentity(kept.c_str(), before));
             RunLoader("skip");
             // Neither written again in place nor replaced by a copy.
             EXPECT_EQ(LastWriteTime(kept), written);
             FileIdentity after;
             EXPECT_TRUE(ReadFileIdentity(kept.c_str(), after) && after == before);
             EXPECT_EQ(InstalledVersionId(), "2");
             EXPECT_EQ(LastOutcome(), "outcome:     recorded 2");
             EXPECT_NE(ReadFileText(install / "update.log")
                           .find("  unchanged       " + install / "readme.txt"),
                       std::string::npos)
                 << ReadFileText(install / "update.log");
         }},
        {"a key file that is missing",
         [] {},
         releaseAndShare + " --key " + Quoted(keys / "absent.key"),
         2,
         {"cannot read the key file " + keys / "absent.key: " + ReasonOf([&] {
              return CreateFileA((keys / "absent.key").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE;
          })},
         true},
        {"a file that is no key",
         [&] { WriteFileText(keys / "other.key", "not a key"); },
         releaseAndShare + " --key " + Quoted(keys / "other.key"),
         2,
         {keys / "other.key is no key file of keygen"},
         true},
        {"an update folder whose parent is missing",
         [] {},
         "publish " + Quoted(release.Path()) + " " + Quoted(package / "missing\\updates"),
         1,
         {"making the update folder " + package / "missing\\updates\\ failed: " + ReasonOf([&] {
              return CreateDirectoryA((package / "missing\\updates").c_str(), nullptr) != FALSE;
          })},
         true},
        {"a count that is none",
         [] {},
         releaseAndShare + " --keep abc",
         2,
         {"loader-pack publish: --keep: a count of 1 or more is needed, not abc; see: "
          "loader-pack publish --help"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPackage();
        RemoveTree(release.Path());
        CreateDirectoryA(release.Path().c_str(), nullptr);
        MakeTree(release.Path(), kReleaseFiles);
        c.prepare();
        const Tree share = Snapshot(package.Path());
        const Tree released = Snapshot(release.Path());

        const PackRun run = Pack(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& shown : c.shown)
            EXPECT_NE(run.output.find(shown), std::string::npos) << shown << "\n" << run.output;
        if (c.unchanged) {
            EXPECT_EQ(Snapshot(package.Path()), share);
            EXPECT_EQ(Snapshot(release.Path()), released);
        }
        if (c.check)
            c.check();
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
        // However it ended, no publish holds the update folder.
        EXPECT_FALSE(FileExists(package / "loader-pack.lock"));
    }
}

// Two publishes started at once on one update folder, both waiting for its
// lock, run one after the other once it is free: the share ends with one
// package, named alike by options.ini and package.sig, every version folder
// on it named by the history, and a launcher that checks signatures applies
// it.
TEST_F(SignedPackage, TwoPublishesAtOnceLeaveOnePackage) {
    const char* const ids[] = {"a", "b"};
    std::vector<std::unique_ptr<TempFolder>> releases;
    for (unsigned r = 0; r < 2; ++r) {
        releases.emplace_back(new TempFolder("loader release"));
        MakeTree(releases[r]->Path(), {"data\\"});
        // Large enough that each publish copies for a while.
        for (unsigned i = 0; i < 6; ++i)
            ASSERT_TRUE(WriteBigFile(*releases[r] / ((i % 2 ? "data\\f" : "f") + std::to_string(i)),
                                     4 << 20, 10 * r + i));
    }
    ASSERT_EQ(Publish("publisher", "0").exitCode, 0u);
    // Held by the test, as by a third publish, until both are seen waiting
    // for it: they meet at the lock whatever the machine's pace.
    HANDLE held = CreateFileA((package / "loader-pack.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                              0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto withoutLock = [&] {
        Tree share = Snapshot(package.Path());
        share.erase("loader-pack.lock");
        return share;
    };
    const Tree before = withoutLock();
    const auto output = [&](unsigned r) {
        return ReadFileText(elsewhere / ("publisher " + std::to_string(r) + ".txt"));
    };
    std::vector<HANDLE> publishers;
    for (unsigned r = 0; r < 2; ++r) {
        publishers.push_back(StartWithOutput(
            "\"" + BuildFolder() + "loader-pack.exe\" publish " + Quoted(releases[r]->Path()) +
                " " + Quoted(package.Path()) + " --verid " + ids[r] +
                " --keep 1 --wait 120 --key " + Quoted(keys / "publisher.key"),
            elsewhere / ("publisher " + std::to_string(r) + ".txt")));
        ASSERT_NE(publishers.back(), nullptr);
    }
    const std::string waiting = "loader-pack: waiting up to 120 s for the lock " +
                                package / "loader-pack.lock: another publish";
    const bool bothWaiting = AwaitThat(
        [&] {
            return output(0).find(waiting) != std::string::npos &&
                   output(1).find(waiting) != std::string::npos;
        },
        100000);
    EXPECT_TRUE(bothWaiting) << output(0) << "\n" << output(1);
    EXPECT_EQ(withoutLock(), before) << "a publish wrote while another held the lock";
    CloseHandle(held);
    for (unsigned r = 0; r < 2; ++r)
        EXPECT_EQ(FinishProcess(publishers[r], 120000), 0u) << output(r);

    char verid[64] = "";
    GetPrivateProfileStringA("update", "verid", "", verid, sizeof(verid),
                             (package / "options.ini").c_str());
    PackageManifest manifest;
    CString signedText;
    CString signature;
    ASSERT_TRUE(ParseSignatureFile(ReadFileText(package / "package.sig").c_str(), manifest,
                                   signedText, signature));
    EXPECT_EQ(std::string(manifest.versionId.GetString()), verid);
    // Three publishes, three sequences: the last is the one signed.
    EXPECT_EQ(manifest.sequence, 3u);
    std::set<std::string> history;
    for (const std::string& line : SplitLines(ReadFileText(package / "loader-pack.history")))
        history.insert(line);
    EXPECT_EQ(history.erase("sequence=3"), 1u);
    std::set<std::string> folders = FoldersIn(package.Path());
    folders.erase("loader-pack.signed");
    EXPECT_EQ(folders, history);
    EXPECT_EQ(history, std::set<std::string>{verid});
    EXPECT_FALSE(FileExists(package / "loader-pack.lock"));

    InstallWithKey();
    RunLoader("signed");
    EXPECT_EQ(InstalledVersionId(), verid);
    EXPECT_EQ(LastOutcome(), std::string("outcome:     recorded ") + verid);
    const TempFolder& applied = *releases[std::string(verid) == "a" ? 0 : 1];
    const Tree installed = Installed();
    for (const auto& entry : Snapshot(applied.Path())) {
        const auto found = installed.find(entry.first);
        ASSERT_NE(found, installed.end()) << entry.first;
        EXPECT_EQ(found->second, entry.second) << entry.first;
    }
}

std::string SidText(PSID sid) {
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text))
        return "<no SID>";
    const std::string result = text;
    LocalFree(text);
    return result;
}

std::string CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return "<no token>";
    std::vector<unsigned char> buffer(512);
    DWORD size = 0;
    const bool read = GetTokenInformation(token, TokenUser, buffer.data(),
                                          static_cast<DWORD>(buffer.size()), &size);
    CloseHandle(token);
    return read ? SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid) : "<no user>";
}

// Who a file's DACL lets in, as SID strings (allowing entries only; a
// denying entry is reported as "deny"), and whether it is protected from
// inheritance.
std::set<std::string> AllowedSids(const std::string& path, bool& isProtected) {
    std::set<std::string> sids;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        sids.insert("<unreadable>");
        return sids;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            continue;
        const ACE_HEADER* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE)
            sids.insert(SidText(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart));
        else
            sids.insert("deny");
    }
    if (dacl == nullptr)
        sids.insert("<no DACL: everyone>");
    LocalFree(descriptor);
    return sids;
}

bool UnderWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// The key file lets in its owner alone, whatever its folder grants, and so
// does the record of its sequences beside it, as keygen made it and as each
// signed publish replaces it. Wine keeps no DACL: it turns one into the
// file's Unix mode and makes the DACL it reports from that mode (always with
// an entry for SYSTEM, never protected); the test takes that into account.
TEST_F(SignedPackage, TheKeyFileIsForItsOwnerAlone) {
    const std::string user = CurrentUserSid();
    const std::string system = "S-1-5-18";
    bool isProtected = false;
    const auto forTheOwnerAlone = [&](const std::string& file) {
        SCOPED_TRACE(file);
        std::set<std::string> allowed = AllowedSids(file, isProtected);
        if (UnderWine())
            allowed.erase(system);
        else
            EXPECT_TRUE(isProtected);
        EXPECT_EQ(allowed, std::set<std::string>{user});
    };
    forTheOwnerAlone(keys / "publisher.key");
    const std::string sequenceRecord = keys / "publisher.key.sequence";
    EXPECT_EQ(ReadFileText(sequenceRecord), "sequence=0\r\n");
    forTheOwnerAlone(sequenceRecord);
    ASSERT_EQ(Publish("publisher").exitCode, 0u);
    EXPECT_EQ(ReadFileText(sequenceRecord), "sequence=1\r\n");
    forTheOwnerAlone(sequenceRecord);

    // A file made the ordinary way in the same folder lets in others.
    ASSERT_TRUE(WriteFileText(keys / "plain.txt", "plain"));
    std::set<std::string> plain = AllowedSids(keys / "plain.txt", isProtected);
    plain.erase(user);
    plain.erase(system);
    EXPECT_FALSE(plain.empty());
}

// keygen starts the record of the key's sequences beside it at 0; a record
// left there by an earlier key of that name stays (a higher sequence never
// harms), and a record that cannot be made leaves no key either.
TEST_F(SignedPackage, KeygenStartsTheSequenceRecord) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> before; // given the record's path
        DWORD exitCode;
        std::string record;
    } cases[] = {
        {"none there", [](const std::string&) {}, 0, "sequence=0\r\n"},
        {"one of an earlier key",
         [](const std::string& path) { ASSERT_TRUE(WriteFileText(path, "sequence=7\r\n")); }, 0,
         "sequence=7\r\n"},
        {"a folder in its place",
         [](const std::string& path) { ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)); }, 1,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("loader key record");
        const std::string keyFile = folder / "new.key";
        c.before(keyFile + ".sequence");
        const PackRun run = Pack("keygen " + Quoted(keyFile));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(FileExists(keyFile), c.exitCode == 0);
        if (c.exitCode == 0) {
            EXPECT_EQ(ReadFileText(keyFile + ".sequence"), c.record);
        } else {
            EXPECT_NE(
                run.output.find("writing the sequence record " + keyFile + ".sequence failed: "),
                std::string::npos)
                << run.output;
            EXPECT_NE(run.output.find("; no key was made"), std::string::npos) << run.output;
        }
    }
}

// keygen writes no key where readers of a share would find it: into an
// update folder or anywhere below one.
TEST_F(SignedPackage, KeygenRefusesAnUpdateFolder) {
    const struct {
        const char* name;
        const char* marker; // the file that makes the folder what it is
        const char* content;
        const char* below; // where the key goes, below that folder
        DWORD exitCode;
    } cases[] = {
        {"a package options.ini", "options.ini", "[update]\r\nverid=1\r\nfiles=1\\*\r\n", "", 2},
        {"below a package options.ini", "options.ini", "[update]\r\nverid=1\r\n", "a\\b\\", 2},
        {"a signature file", "package.sig", "loader package manifest 1\r\n", "", 2},
        {"below a history", "loader-pack.history", "1\r\n", "1\\", 2},
        {"an options.ini of no package", "options.ini", "[other]\r\nverid=1\r\n", "a\\", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("loader key place");
        ASSERT_TRUE(WriteFileText(folder / c.marker, c.content));
        if (*c.below != '\0')
            MakeTree(folder.Path(), {c.below});
        const std::string keyFile = folder / (std::string(c.below) + "new.key");
        const PackRun run = Pack("keygen " + Quoted(keyFile));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(FileExists(keyFile), c.exitCode == 0);
    }
}

} // namespace
