// loader-pack doctor, run as the PC's user on its install: one line per
// check, and an exit code that says whether the launcher can do its job.
#include "tests/wine/PackFixture.h"

#include "update/package/RolloutBucket.h"

#include <nlohmann/json.hpp>

namespace {

// The tests write a package and an install into the fixture's two folders, run the tool through
// Pack and judge its exit code together with the text or JSON it prints.
class Doctor : public PackFixture {
protected:
    // The verdict doctor's JSON gives check name, or "" when it has none.
    static std::string VerdictOf(const std::string& json, const std::string& name) {
        // The search is plain text, so it depends on doctor printing check before verdict with no
        // spaces between them. From {"check":"run","verdict":"ok" the key ends at the quote before
        // ok, and the text up to the next quote is the verdict. Any other layout gives "" and
        // fails the comparison.
        const std::string key = "{\"check\":\"" + name + "\",\"verdict\":\"";
        const size_t at = json.find(key);
        if (at == std::string::npos)
            return "";
        const size_t start = at + key.size();
        return json.substr(start, json.find('"', start) - start);
    }

    // Lies outside the install, so that a snapshot of it shows by itself whether doctor left a
    // status record behind.
    TempFolder records{"loader doctor status"};
};

TEST_F(Doctor, AHealthyInstallPassesEveryCheck) {
    MakeTree(package.Path(), {"a.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=");
    WriteInstalledSettings(package.Path(), "1");
    // Both keys are optional extras that WriteInstalledSettings is not asked for here. They give
    // the log and status checks a real target, which the end of the test then expects to be
    // untouched.
    WritePrivateProfileStringA("update", "log", "update.log", (install / "options.ini").c_str());
    WritePrivateProfileStringA("update", "status", (records.Path() + "pc.ini").c_str(),
                               (install / "options.ini").c_str());
    const PackRun text = Pack("doctor " + Quoted(install.Path()));
    EXPECT_EQ(text.exitCode, 0u) << text.output;
    // Installed version 1, package version 2 and the one listed name a.txt give this line. The
    // padding between the columns is part of the match.
    EXPECT_NE(text.output.find("ok       run        runs 1 -> 2: 1 file"), std::string::npos)
        << text.output;
    const PackRun json = Pack("doctor " + Quoted(install.Path()) + " --json");
    EXPECT_EQ(json.exitCode, 0u);
    for (const char* check : {"settings", "folder", "package", "run", "admission", "signature",
                              "log", "status", "space", "paths"})
        EXPECT_EQ(VerdictOf(json.output, check), "ok") << check << "\n" << json.output;
    EXPECT_FALSE(FileExists(install / "update.log")) << "doctor leaves no file behind";
    EXPECT_EQ(Snapshot(records.Path()), Tree{});
}

// Each fault is the error of its check, and the exit code is 1.
TEST_F(Doctor, EachBrokenPartIsNamed) {
    MakeTree(package.Path(), {"a.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=");
    // The first two cases share one misspelt key: it is an error of the package check, which finds
    // no updatepath, and of the keys check, which names the likely word.
    const struct {
        const char* name;
        std::string settings; // the installed options.ini below [update]
        const char* check;
        const char* detail;
    } cases[] = {
        {"a misspelt updatepath", "updatepth=" + package.Path() + "\r\nverid=1\r\n", "package",
         "no updatepath"},
        {"a misspelt key named", "updatepth=" + package.Path() + "\r\nverid=1\r\n", "keys",
         "updatepth: the key is unknown; updatepath misspelt?"},
        {"a share that is gone", "updatepath=" + package.Path() + "gone\r\nverid=1\r\n", "package",
         "the package id cannot be read"},
        {"an empty publickey", "updatepath=" + package.Path() + "\r\nverid=1\r\npublickey=\r\n",
         "signature", "refused: the installed publickey is empty"},
        {"a status folder that is missing",
         "updatepath=" + package.Path() + "\r\nverid=1\r\nstatus=" + records.Path() +
             "missing\\pc.ini\r\n",
         "status", "cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileText(install / "options.ini", "[update]\r\n" + c.settings));
        const PackRun json = Pack("doctor " + Quoted(install.Path()) + " --json");
        EXPECT_EQ(json.exitCode, 1u) << json.output;
        EXPECT_EQ(VerdictOf(json.output, c.check), "error") << json.output;
        // The detail is looked for in the whole output. Only the verdict above is tied to the
        // check by name.
        EXPECT_NE(json.output.find(c.detail), std::string::npos) << json.output;
    }
    // An install folder that does not exist gives 2, which keeps it apart from the 1 of an install
    // that was examined and found broken.
    EXPECT_EQ(Pack("doctor " + Quoted(install / "missing")).exitCode, 2u);
}

// Whether the package admits this PC, by its computer name and ring, as its
// launcher decides: waiting is told, and is no error.
TEST_F(Doctor, TheAdmissionOfThisPcIsTold) {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof(name);
    ASSERT_TRUE(GetComputerNameA(name, &size));
    const std::string computer = name;
    // The bucket depends on the computer name and the package's version id, so the "2" here must
    // stay the same as the verid written in the loop, or the expected texts name another bucket.
    const std::string bucket = std::to_string(RolloutBucket(computer.c_str(), "2"));
    MakeTree(package.Path(), {"a.txt"});
    // Ring names match without regard to case: pilot is admitted by Pilot;IT. No bucket is below a
    // rollout of 0, so that case waits on whatever PC runs the test. A rollout that is no number
    // makes the verdict a warning, yet the exit code stays 0.
    const struct {
        const char* keys; // the package's rings and rollout
        const char* ring; // the install's, or null
        const char* verdict;
        std::string admission;
        const char* run;
    } cases[] = {
        {"rings=Pilot;IT", "pilot", "ok",
         computer + ", ring pilot, bucket " + bucket + ": admitted (rings Pilot;IT)",
         "runs 1 -> 2"},
        {"rings=pilot", nullptr, "ok",
         computer + ", no ring, bucket " + bucket +
             ": waiting: this PC names no ring, the package is for the rings pilot",
         "waits 1 -> 2: the package does not admit this PC"},
        {"rollout=0", nullptr, "ok",
         computer + ", no ring, bucket " + bucket + ": waiting: the bucket " + bucket +
             " is not below the rollout of 0",
         "waits 1 -> 2"},
        {"rollout=all", "pilot", "warning",
         computer + ", ring pilot, bucket " + bucket +
             ": waiting: the package's rollout \"all\" is not an integer from 0 to 100",
         "waits 1 -> 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        WritePackageSettings(std::string("verid=2\r\nfiles=a.txt\r\ndirs=\r\n") + c.keys);
        // Written anew for each case, because the second case expects no ring right after the
        // first one has set it.
        WriteInstalledSettings(package.Path(), "1");
        if (c.ring != nullptr)
            WritePrivateProfileStringA("update", "ring", c.ring, (install / "options.ini").c_str());
        const PackRun run = Pack("doctor " + Quoted(install.Path()) + " --json");
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        // With exceptions switched off, bad JSON comes back as a discarded value, so the test can
        // fail with the output in its message.
        const nlohmann::json doctor = nlohmann::json::parse(run.output, nullptr, false);
        ASSERT_FALSE(doctor.is_discarded()) << run.output;
        std::map<std::string, nlohmann::json> checks;
        for (const auto& check : doctor["checks"])
            checks[check["check"].get<std::string>()] = check;
        EXPECT_EQ(checks["admission"]["verdict"], c.verdict) << run.output;
        EXPECT_EQ(checks["admission"]["detail"], c.admission);
        // rfind from position 0 is a test for a prefix: "runs 1 -> 2" also accepts a text that
        // goes on with the number of files.
        EXPECT_EQ(checks["run"]["detail"].get<std::string>().rfind(c.run, 0), 0u)
            << checks["run"]["detail"];
    }
}

} // namespace
