// Signed packages: a launcher with a public key in its installed settings
// applies a package only as its publisher signed it, and keeps its settings.
#include "tests/wine/PackFixture.h"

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

    void InstallWithKey() {
        ASSERT_TRUE(
            WriteFileText(install / "options.ini", "[update]\r\nupdatepath=" + package.Path() +
                                                       "\r\nverid=1\r\npublickey=" + publicKeys[0] +
                                                       "\r\nlog=update.log\r\n"));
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

// Whatever was changed after signing, the package is not applied at all:
// nothing is replaced, the id is not recorded, the log says why, and the
// program starts all the same.
TEST_F(SignedPackage, APackageNotAsSignedIsRefusedWhole) {
    const struct {
        const char* name;
        std::function<void()> tamper;
        const char* why;
    } cases[] = {
        {"a file changed", [&] { WriteFileText(package / "2\\readme.txt", "changed"); },
         "differs from what was signed"},
        {"a file added", [&] { WriteFileText(package / "2\\extra.dll", "extra"); },
         "is not covered by the signature"},
        {"a list changed",
         [&] {
             WritePrivateProfileStringA("update", "dirs", "2\\help",
                                        (package / "options.ini").c_str());
         },
         "the package's lists differ from the signed ones"},
        {"the id changed",
         [&] {
             WritePrivateProfileStringA("update", "verid", "3", (package / "options.ini").c_str());
         },
         "the package's id differs from the signed one"},
        {"signed with another key", [&] { ASSERT_EQ(Publish("intruder").exitCode, 0u); },
         "the package's signature does not verify with the installed public key"},
        {"no signature file", [&] { DeleteFileA((package / "package.sig").c_str()); },
         "the package has no signature file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        ASSERT_EQ(Publish("publisher").exitCode, 0u);
        InstallWithKey();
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

} // namespace
