// Rings and rollouts as a PC sees them: a PC the package does not admit keeps
// its version, shows no box, starts the program at once and says in its
// status record that it waits, and why.
#include "system/SessionInfo.h"
#include "tests/wine/UpdateFixture.h"
#include "update/package/RolloutBucket.h"

#include <string>

namespace {

class Rollout : public UpdateFixture {
protected:
    // The installed settings at id 1 with a status record and, when not
    // empty, a ring.
    void Install(const std::string& ring) {
        WriteInstalledSettings(package.Path(), "1");
        const std::string file = install / "options.ini";
        ASSERT_TRUE(WritePrivateProfileStringA("update", "status", (records / "pc.ini").c_str(),
                                               file.c_str()));
        if (!ring.empty()) {
            ASSERT_TRUE(WritePrivateProfileStringA("update", "ring", ring.c_str(), file.c_str()));
        }
    }

    std::map<std::string, std::string> Status() const { return ReadRecord(records / "pc.ini"); }

    TempFolder records{"loader status"};
};

TEST_F(Rollout, APCThePackageDoesNotAdmitWaitsWithoutABox) {
    const int bucket = RolloutBucket(ComputerName(), "2");
    ASSERT_GE(bucket, 0);
    ASSERT_LT(bucket, 100);
    const std::string at = std::to_string(bucket);
    const std::string above = std::to_string(bucket + 1);
    const struct {
        const char* name;
        std::string keys;    // the package's rings and rollout
        const char* ring;    // the PC's, empty for none
        std::string waiting; // the reason; empty when the PC takes the package
    } cases[] = {
        {"no keys", "", "", ""},
        {"rollout 100", "rollout=100", "", ""},
        {"rollout 0", "rollout=0", "", "the bucket"},
        {"its bucket is the rollout", "rollout=" + at, "",
         "the bucket " + at + " is not below the rollout of " + at},
        {"its bucket is below the rollout", "rollout=" + above, "", ""},
        {"a rollout that is no number", "rollout=most", "", "is not an integer from 0 to 100"},
        {"its ring is named", "rings=Pilot, IT", "it", ""},
        {"its ring is not named", "rings=pilot;it", "sales",
         "the ring sales is not among the package's rings pilot;it"},
        {"it names no ring", "rings=pilot", "", "this PC names no ring"},
        {"a package for every ring", "", "sales", ""},
        {"its ring, but outside the rollout", "rings=pilot\r\nrollout=0", "pilot", "the bucket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : Installed())
            RemoveTree(install / entry.first);
        DeleteFileA((records / "pc.ini").c_str());
        MakeTree(package.Path(), {"a.txt"});
        WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=\r\n" + c.keys);
        Install(c.ring);

        const bool box = RunWatchingForTheBox("rollout");
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " rollout");
        std::map<std::string, std::string> status = Status();
        EXPECT_EQ(status["ring"], c.ring);
        if (c.waiting.empty()) {
            EXPECT_TRUE(box);
            EXPECT_EQ(InstalledVersionId(), "2");
            EXPECT_EQ(status["outcome"], "updated");
            continue;
        }
        EXPECT_FALSE(box) << "a waiting PC shows no box";
        EXPECT_EQ(InstalledVersionId(), "1");
        EXPECT_EQ(Installed(), Tree()) << "a waiting PC copies nothing";
        EXPECT_EQ(status["outcome"], "waiting");
        EXPECT_EQ(status["installed"], "1");
        EXPECT_EQ(status["package"], "2");
        EXPECT_NE(status["reason"].find(c.waiting), std::string::npos) << status["reason"];
    }
}

// A package may bring the installed settings file; one without "ring" does
// not take the PC out of its ring.
TEST_F(Rollout, ASettingsFileFromThePackageKeepsThePCsRing) {
    MakeTree(package.Path(), {"a.txt"});
    ASSERT_TRUE(WriteFileText(package / "options.ini",
                              "[update]\r\nupdatepath=" + package.Path() +
                                  "\r\nverid=2\r\nfiles=options.ini;a.txt\r\ndirs=\r\n"));
    Install("pilot");
    DeleteFileA(record.c_str());
    EXPECT_EQ(RunLoader("ring"), 0u);
    EXPECT_EQ(InstalledVersionId(), "2");
    char ring[64] = "";
    GetPrivateProfileStringA("update", "ring", "<missing>", ring, sizeof(ring),
                             (install / "options.ini").c_str());
    EXPECT_STREQ(ring, "pilot");
}

} // namespace
