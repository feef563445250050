// Who takes a package, as loader-pack plan tells it for any computer and
// ring: buckets against ones computed apart from the launcher's code, rings
// and rollouts that admit and exclude, and the launcher then doing what plan
// said.
#include "tests/wine/PackFixture.h"

#include "settings/PackageSettings.h"
#include "update/package/Admission.h"
#include "update/package/RolloutBucket.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <set>

namespace {

class AdmissionTool : public PackFixture {
protected:
    // plan --json for install, with more options; exits 0 and prints JSON.
    nlohmann::json Plan(const std::string& options) {
        const PackRun run = Pack("plan " + Quoted(install.Path()) + " --json " + options);
        EXPECT_EQ(run.exitCode, 0u) << options << "\n" << run.output;
        const nlohmann::json plan = nlohmann::json::parse(run.output, nullptr, false);
        EXPECT_FALSE(plan.is_discarded()) << run.output;
        return plan;
    }

    // install\options.ini naming the package, verid 1, and ring when given.
    void Install(const char* ring, const std::string& more = "") {
        ASSERT_TRUE(WriteFileText(
            install / "options.ini",
            "[update]\r\nupdatepath=" + package.Path() + "\r\nverid=1\r\n" +
                (ring != nullptr ? std::string("ring=") + ring + "\r\n" : "") + more));
    }
};

// Buckets for these names and ids, computed with Python's hashlib:
// sha256((name with ASCII letters upper-cased) + "\n" + verid), its first two
// bytes big-endian, modulo 100.
TEST_F(AdmissionTool, PlanDrawsEachComputersBucketFromItsNameAndTheId) {
    const struct {
        const char* computer;
        int bucket20; // for verid 2.0
        int bucket21; // for verid 2.1
    } cases[] = {
        {"pc-ana-01", 85, 27},   {"PC-ANA-01", 85, 27}, {"Lab7", 19, 1},
        {"reception-PC", 6, 2},  {"x1", 94, 84},        {"WS-0042", 85, 93},
        {"build-srv-3", 24, 64},
    };
    Install(nullptr);
    for (const char* verid : {"2.0", "2.1"}) {
        WritePackageSettings(std::string("verid=") + verid + "\r\nfiles=\r\ndirs=\r\nrollout=50");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.computer) + " " + verid);
            const int bucket = std::string(verid) == "2.0" ? c.bucket20 : c.bucket21;
            const nlohmann::json plan = Plan(std::string("--computer ") + c.computer);
            EXPECT_EQ(plan["computer"], c.computer);
            EXPECT_EQ(plan["bucket"], bucket);
            EXPECT_EQ(plan["admitted"], bucket < 50);
            EXPECT_EQ(plan["outcome"], bucket < 50 ? "completes" : "waiting");
        }
    }
}

// Over 200 computers, with the launcher's own code: a PC admitted at N stays
// admitted at every higher N, each id draws its own share, and the buckets
// spread over the range. Counts and sums computed with Python as above.
TEST(Admission, BucketsStayAsTheRolloutGrowsAndAreDrawnAnewForEachId) {
    const struct {
        const char* verid;
        int sum;        // of the 200 buckets
        int atHalf;     // admitted at rollout 50
        size_t buckets; // distinct buckets drawn
    } ids[] = {{"2.0", 9639, 110, 85}, {"2.1", 10171, 94, 88}};
    std::set<std::string> halves[2];
    for (size_t id = 0; id < 2; ++id) {
        SCOPED_TRACE(ids[id].verid);
        std::vector<int> buckets;
        for (int i = 0; i < 200; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "PC-%03d", i);
            buckets.push_back(RolloutBucket(name, ids[id].verid));
        }
        int sum = 0;
        for (const int bucket : buckets)
            sum += bucket;
        EXPECT_EQ(sum, ids[id].sum);
        EXPECT_EQ(std::set<int>(buckets.begin(), buckets.end()).size(), ids[id].buckets);

        PackageSettings package;
        package.versionId = ids[id].verid;
        package.hasRollout = true;
        std::set<int> before;
        for (int percent = 0; percent <= 100; ++percent) {
            package.rollout = std::to_string(percent).c_str();
            std::set<int> admitted;
            for (int i = 0; i < 200; ++i) {
                if (Admit(package, "", buckets[static_cast<size_t>(i)]).admitted)
                    admitted.insert(i);
            }
            for (const int pc : before)
                EXPECT_EQ(admitted.count(pc), 1u) << "PC-" << pc << " left at " << percent;
            if (percent == 0) {
                EXPECT_TRUE(admitted.empty());
            }
            if (percent == 100) {
                EXPECT_EQ(admitted.size(), 200u);
            }
            if (percent == 50) {
                EXPECT_EQ(admitted.size(), static_cast<size_t>(ids[id].atHalf));
                EXPECT_GE(admitted.size(), 70u);
                EXPECT_LE(admitted.size(), 130u);
                for (const int pc : admitted)
                    halves[id].insert(std::to_string(pc));
            }
            before = admitted;
        }
        for (const char* bad : {"", "-1", "101", "5.5", "50%", "abc", " 50"}) {
            package.rollout = bad;
            for (const int bucket : buckets)
                EXPECT_FALSE(Admit(package, "", bucket).admitted) << "rollout \"" << bad << "\"";
        }
    }
    EXPECT_NE(halves[0], halves[1]);
}

// Rings compared without case, split at ";" and ","; the install's ring unless
// --ring names another (or none); the rollout after the rings, by bucket.
TEST_F(AdmissionTool, RingsAndRolloutAdmitOrExcludeAPc) {
    const struct {
        const char* name;
        std::string keys;      // the package's rings and rollout lines
        const char* installed; // the install's ring, or null for none
        std::string options;   // --computer, --ring
        bool admitted;
        const char* reason; // in the reason when not admitted
    } cases[] = {
        {"a ring of the list, in another case", "rings=pilot;IT", "it", "", true, nullptr},
        {"commas and blanks", "rings= pilot , it", "Pilot", "", true, nullptr},
        {"a ring not on the list", "rings=pilot;it", "office", "", false,
         "the ring office is not among the package's rings pilot;it"},
        {"no ring against a list", "rings=pilot;it", nullptr, "", false,
         "this PC names no ring, the package is for the rings pilot;it"},
        {"--ring over the install's", "rings=pilot;it", "office", "--ring PILOT", true, nullptr},
        {"--ring \"\" for none", "rings=pilot;it", "pilot", "--ring \"\"", false,
         "this PC names no ring"},
        {"no rings, a PC with a ring", "", "pilot", "", true, nullptr},
        {"rings naming none", "rings=;,", nullptr, "", true, nullptr},
        {"rollout 0", "rollout=0", nullptr, "--computer Lab7", false,
         "the bucket 19 is not below the rollout of 0"},
        {"rollout 100", "rollout=100", nullptr, "--computer x1", true, nullptr},
        {"the bucket itself is out", "rollout=19", nullptr, "--computer Lab7", false,
         "the bucket 19 is not below the rollout of 19"},
        {"one above the bucket is in", "rollout=20", nullptr, "--computer Lab7", true, nullptr},
        {"a rollout that is no number", "rollout=half", nullptr, "--computer Lab7", false,
         "the package's rollout \"half\" is not an integer from 0 to 100"},
        {"a rollout over 100", "rollout=101", nullptr, "--computer Lab7", false,
         "is not an integer from 0 to 100"},
        {"the ring admits, the rollout not", "rings=pilot\r\nrollout=50", "pilot", "--computer x1",
         false, "the bucket 94 is not below the rollout of 50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WritePackageSettings("verid=2.0\r\nfiles=\r\ndirs=\r\n" + c.keys);
        Install(c.installed);
        const nlohmann::json plan = Plan(c.options);
        EXPECT_EQ(plan["admitted"], c.admitted) << plan.dump();
        EXPECT_EQ(plan["outcome"], c.admitted ? "completes" : "waiting");
        if (c.reason == nullptr) {
            EXPECT_TRUE(plan["reason"].is_null()) << plan.dump();
        } else {
            ASSERT_TRUE(plan["reason"].is_string()) << plan.dump();
            EXPECT_NE(plan["reason"].get<std::string>().find(c.reason), std::string::npos)
                << plan["reason"];
        }
    }
}

// What plan says of this PC is what its launcher then does: a PC outside the
// rollout keeps its version and records waiting, until the rollout admits it.
TEST_F(AdmissionTool, TheLauncherDoesWhatPlanSaid) {
    TempFolder records("loader admission status");
    MakeTree(package.Path(), {"a.txt"});
    const std::string statusKey = "status=" + records.Path() + "pc.ini\r\n";
    const struct {
        const char* rollout;
        const char* outcome;  // plan's
        const char* recorded; // the status record's outcome after a start
        const char* installed;
    } steps[] = {
        {"0", "waiting", "waiting", "1"},
        {"100", "completes", "updated", "2"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string("rollout ") + step.rollout);
        WritePackageSettings(std::string("verid=2\r\nfiles=a.txt\r\ndirs=\r\nrollout=") +
                             step.rollout);
        Install(nullptr, statusKey);
        const Tree before = Installed();
        const PackRun text = Pack("plan " + Quoted(install.Path()));
        EXPECT_EQ(text.exitCode, 0u) << text.output;
        EXPECT_NE(
            text.output.find(std::string("outcome:     ") +
                             (std::string(step.outcome) == "waiting" ? "waiting: " : "completed")),
            std::string::npos)
            << text.output;
        const nlohmann::json plan = Plan("");
        EXPECT_EQ(plan["outcome"], step.outcome);
        EXPECT_EQ(plan["admitted"], std::string(step.outcome) != "waiting");

        EXPECT_EQ(RunLoader("admission"), 0u);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " admission");
        EXPECT_EQ(InstalledVersionId(), step.installed);
        std::map<std::string, std::string> status = ReadRecord(records / "pc.ini");
        EXPECT_EQ(status["outcome"], step.recorded);
        if (std::string(step.recorded) == "waiting") {
            EXPECT_EQ(Installed(), before);
            EXPECT_EQ(status["reason"], plan["reason"].get<std::string>());
        }
    }
}

// On a signed install the signature decides before the rings and the
// rollout: what is added to the share's options.ini beside it holds no PC
// back as waiting, it gets the package refused, and the launcher, its status
// record, plan and doctor all say so.
TEST_F(AdmissionTool, SettingsTheSignatureDoesNotCoverGetThePackageRefused) {
    TempFolder keys("loader admission keys");
    TempFolder release("loader admission release");
    TempFolder records("loader admission status");
    MakeTree(release.Path(), {"a.txt"});
    const PackRun key = Pack("keygen " + Quoted(keys / "publisher.key"));
    ASSERT_EQ(key.exitCode, 0u) << key.output;
    const std::string publicKey = key.output.substr(0, key.output.find_first_of("\r\n"));
    const struct {
        const char* name;
        const char* key;
        const char* value;
        const char* why;
    } cases[] = {
        {"a rollout of 0 added", "rollout", "0",
         "the package's rollout differs from the signed one"},
        {"rings added", "rings", "nobody", "the package's rings differ from the signed ones"},
        {"a files entry added", "files", "2\\*;extra\\*",
         "the package's lists differ from the signed ones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        const PackRun published =
            Pack("publish " + Quoted(release.Path()) + " " + Quoted(package.Path()) +
                 " --verid 2 --key " + Quoted(keys / "publisher.key"));
        ASSERT_EQ(published.exitCode, 0u) << published.output;
        ASSERT_TRUE(WritePrivateProfileStringA("update", c.key, c.value,
                                               (package / "options.ini").c_str()));
        Install(nullptr, "publickey=" + publicKey + "\r\nstatus=" + records.Path() +
                             "pc.ini\r\nlog=update.log\r\n");

        const PackRun text = Pack("plan " + Quoted(install.Path()));
        EXPECT_EQ(text.exitCode, 1u) << text.output;
        EXPECT_NE(text.output.find("admission:   not judged: the signature refuses the package"),
                  std::string::npos)
            << text.output;
        EXPECT_NE(text.output.find(std::string("signature:   checked, REFUSED: ") + c.why),
                  std::string::npos)
            << text.output;
        const PackRun json = Pack("plan " + Quoted(install.Path()) + " --json");
        EXPECT_EQ(json.exitCode, 1u);
        const nlohmann::json plan = nlohmann::json::parse(json.output, nullptr, false);
        EXPECT_EQ(plan["outcome"], "refused") << json.output;
        EXPECT_EQ(plan["refusal"], c.why);
        EXPECT_TRUE(plan["admitted"].is_null());

        const PackRun doctor = Pack("doctor " + Quoted(install.Path()));
        EXPECT_EQ(doctor.exitCode, 1u) << doctor.output;
        EXPECT_NE(doctor.output.find(std::string("error    signature  refused: ") + c.why),
                  std::string::npos)
            << doctor.output;
        EXPECT_NE(doctor.output.find("ok       admission  not judged"), std::string::npos)
            << doctor.output;

        EXPECT_EQ(RunLoader("refused"), 0u);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " refused");
        EXPECT_EQ(InstalledVersionId(), "1");
        std::map<std::string, std::string> status = ReadRecord(records / "pc.ini");
        EXPECT_EQ(status["outcome"], "refused");
        EXPECT_EQ(status["reason"], c.why);
        EXPECT_NE(ReadFileText(install / "update.log").find(c.why), std::string::npos);

        const PackRun fleet =
            Pack("status " + Quoted(records.Path()) + " --package " + Quoted(package.Path()));
        EXPECT_EQ(fleet.exitCode, 1u) << fleet.output;
        EXPECT_NE(fleet.output.find(std::string("refused by every signed install: ") + c.why),
                  std::string::npos)
            << fleet.output;
    }
}

} // namespace
