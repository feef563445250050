// loader-pack doctor, run as the PC's user on its install: one line per
// check, and an exit code that says whether the launcher can do its job.
#include "tests/wine/PackFixture.h"

namespace {

class Doctor : public PackFixture {
protected:
    // The verdict doctor's JSON gives check name, or "" when it has none.
    static std::string VerdictOf(const std::string& json, const std::string& name) {
        const std::string key = "{\"check\":\"" + name + "\",\"verdict\":\"";
        const size_t at = json.find(key);
        if (at == std::string::npos)
            return "";
        const size_t start = at + key.size();
        return json.substr(start, json.find('"', start) - start);
    }

    TempFolder records{"loader doctor status"};
};

TEST_F(Doctor, AHealthyInstallPassesEveryCheck) {
    MakeTree(package.Path(), {"a.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=");
    WriteInstalledSettings(package.Path(), "1");
    WritePrivateProfileStringA("update", "log", "update.log", (install / "options.ini").c_str());
    WritePrivateProfileStringA("update", "status", (records.Path() + "pc.ini").c_str(),
                               (install / "options.ini").c_str());
    const PackRun text = Pack("doctor " + Quoted(install.Path()));
    EXPECT_EQ(text.exitCode, 0u) << text.output;
    EXPECT_NE(text.output.find("ok       run        runs 1 -> 2: 1 file"), std::string::npos)
        << text.output;
    const PackRun json = Pack("doctor " + Quoted(install.Path()) + " --json");
    EXPECT_EQ(json.exitCode, 0u);
    for (const char* check :
         {"settings", "folder", "package", "run", "signature", "log", "status", "space", "paths"})
        EXPECT_EQ(VerdictOf(json.output, check), "ok") << check << "\n" << json.output;
    EXPECT_FALSE(FileExists(install / "update.log")) << "doctor leaves no file behind";
    EXPECT_EQ(Snapshot(records.Path()), Tree{});
}

// Each fault is the error of its check, and the exit code is 1.
TEST_F(Doctor, EachBrokenPartIsNamed) {
    MakeTree(package.Path(), {"a.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=");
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
        EXPECT_NE(json.output.find(c.detail), std::string::npos) << json.output;
    }
    EXPECT_EQ(Pack("doctor " + Quoted(install / "missing")).exitCode, 2u);
}

} // namespace
