// Signed packages: a launcher with a public key in its installed settings
// applies a package only as its publisher signed it, and keeps its settings.
#include "crypto/Base64.h"
#include "crypto/Ecdsa.h"
#include "settings/InstalledSettings.h"
#include "tests/wine/PackFixture.h"
#include "update/copy/FileArrival.h"
#include "update/package/PackageManifest.h"
#include "update/run/UpdateCheck.h"

#include <functional>

namespace {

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
        MakeTree(release.Path(), {"app.dll", "readme.txt", "help\\index.txt"});
    }

    PackRun Publish(const char* key) {
        return Pack("publish " + Quoted(release.Path()) + " " + Quoted(package.Path()) +
                    " --verid 2 --key " + Quoted(keys / (std::string(key) + ".key")));
    }

    // What a publisher could sign beyond what publish writes.
    struct Signed {
        std::string files = "2\\*";
        std::string dirs;
        bool skipUnchanged = false;
        std::string product;
    };

    // Signs the package folder as it stands with the publisher's key: its
    // options.ini written from what, every file below 2\ hashed.
    void Sign(const Signed& what) {
        WritePackageSettings("verid=2\r\nfiles=" + what.files + "\r\ndirs=" + what.dirs +
                             (what.skipUnchanged ? "\r\nskipunchanged=1" : "") + "\r\n");
        PackageManifest manifest;
        manifest.versionId = "2";
        manifest.files = what.files.c_str();
        manifest.dirs = what.dirs.c_str();
        manifest.skipUnchanged = what.skipUnchanged;
        manifest.product = what.product.c_str();
        for (const auto& entry : Snapshot(package / "2\\")) {
            if (entry.second == "<dir>")
                continue;
            FileContent content;
            ASSERT_TRUE(ReadFileContent((package / ("2\\" + entry.first)).c_str(), content));
            manifest.Add(("2\\" + entry.first).c_str(), {"", content.size, content.sha256});
        }
        const std::string keyText = ReadFileText(keys / "publisher.key");
        Bytes privateKey;
        ASSERT_TRUE(Base64Decode(keyText.substr(keyText.find('\n') + 1).c_str(), privateKey));
        const CString text = FormatManifest(manifest);
        Bytes signature;
        ASSERT_TRUE(EcdsaSign(privateKey, text.GetString(), static_cast<size_t>(text.GetLength()),
                              signature));
        ASSERT_TRUE(WriteFileText(package / "package.sig",
                                  FormatSignatureFile(text, Base64Encode(signature)).GetString()));
    }

    // The release copied into the package's version folder, as publish does.
    void CopyRelease() {
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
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

    std::string LastOutcome() const {
        std::string outcome;
        for (const std::string& line : SplitLines(ReadFileText(install / "update.log")))
            if (line.rfind("outcome:", 0) == 0)
                outcome = line;
        return outcome;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        CopyRelease();
        c.prepare();
        InstallWith(c.installed.empty() ? "publickey=" + publicKeys[0] + "\r\n" : c.installed);
        c.tamper();
        const Tree before = Installed();

        DeleteFileA(record.c_str());
        EXPECT_EQ(RunLoader("refused"), 0u);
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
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
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        ASSERT_TRUE(WriteFileText(release / "options.ini", "[update]\r\n" + c.settings));
        ASSERT_EQ(Publish("publisher").exitCode, 0u);
        InstallWithKey();
        RunLoader("kept");
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " kept");
        EXPECT_EQ(InstalledVersionId(), "2");
        const std::map<std::string, std::string> expected = {{"updatepath", package.Path()},
                                                             {"verid", "2"},
                                                             {"publickey", publicKeys[0]},
                                                             {"log", "update.log"}};
        EXPECT_EQ(ReadRecord(install / "options.ini"), expected)
            << ReadFileText(install / "options.ini");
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
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        // The release brings a settings file of its own, which a checking
        // launcher never installs.
        ASSERT_TRUE(WriteFileText(release / "options.ini",
                                  "[update]\r\nupdatepath=" + package.Path() + "\r\n"));
        ASSERT_EQ(Publish("publisher").exitCode, 0u);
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

} // namespace
