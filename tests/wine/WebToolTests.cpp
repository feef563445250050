// loader-pack against update folders on a web server: plan, verify, lint
// and doctor given an address read the package as the launcher does, say
// what a PC downloads, and name what the server gets wrong.
#include "tests/wine/WebFixture.h"

#include <nlohmann/json.hpp>

namespace {

class WebTool : public WebFixture {
protected:
    void SetUp() override { SetUpServed("tool", {"app.dll", "readme.txt", "help\\index.txt"}); }

    void Install(const std::string& updatePath, bool withKey) {
        ASSERT_TRUE(WriteFileText(install / "options.ini",
                                  "[update]\r\nupdatepath=" + updatePath + "\r\nverid=1\r\n" +
                                      (withKey ? "publickey=" + publicKey + "\r\n" : "")));
    }

    // The fault server's view of the folder nginx serves, with fault for
    // the files named file.
    std::string FaultyAddress(const char* fault, const char* file) const {
        return "http://127.0.0.1:" + std::to_string(TheWebServers().fault) + "/serve/" + fault +
               "/" + file + "/" + name + "/";
    }

    static nlohmann::json Parsed(const PackRun& run) {
        nlohmann::json json = nlohmann::json::parse(run.output, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << run.output;
        return json;
    }
};

// plan says what a run downloads: only files whose installed content is not
// the signed one; verify downloads every file and holds it against the
// signature, and tells a file on the server that is not what was signed.
TEST_F(WebTool, PlanAndVerifyTellWhatAPcDownloads) {
    ASSERT_EQ(Publish("2", true).exitCode, 0u);
    Install(address, true);
    ASSERT_TRUE(WriteFileText(install / "app.dll", "app.dll")); // as released: stays

    const PackRun text = Pack("plan " + Quoted(install.Path()));
    EXPECT_EQ(text.exitCode, 0u) << text.output;
    EXPECT_NE(text.output.find("source:      " + address), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("2 new, 0 replaced, 1 unchanged"), std::string::npos) << text.output;
    // readme.txt (10 bytes) and help\index.txt (14): what the run downloads.
    EXPECT_NE(text.output.find("; 2 files, 24 bytes to download"), std::string::npos)
        << text.output;
    const nlohmann::json plan = Parsed(Pack("plan " + Quoted(install.Path()) + " --json"));
    EXPECT_EQ(plan["source"], address);
    EXPECT_EQ(plan["downloads"], 2);
    EXPECT_EQ(plan["bytes"], 24);
    EXPECT_EQ(plan["outcome"], "completes");
    EXPECT_FALSE(FileExists(install / "~ldr.web")) << "plan leaves nothing in the install";

    // The same address named, for another install that names a share.
    WriteInstalledSettings(package.Path(), "1");
    const nlohmann::json named =
        Parsed(Pack("plan " + address + " " + Quoted(install.Path()) + " --json"));
    EXPECT_EQ(named["packageIsUpdatePath"], false);
    EXPECT_EQ(named["outcome"], "refused") << "unsigned reading over plain http";
    EXPECT_NE(named["refusal"].get<std::string>().find("plain http"), std::string::npos);
    Install(address, true);
    WritePrivateProfileStringA("update", "log", "update.log", (install / "options.ini").c_str());

    EXPECT_EQ(RunLoader("go"), 0u);
    ASSERT_EQ(InstalledVersionId(), "2");
    // The log names the update path as written, and the source used.
    const std::string log = ReadFileText(install / "update.log");
    EXPECT_NE(log.find("update path: " + address + "\r\nsource:      " + address),
              std::string::npos)
        << log;
    const PackRun complete = Pack("verify " + address + " " + Quoted(install.Path()));
    EXPECT_EQ(complete.exitCode, 0u) << complete.output;
    EXPECT_NE(complete.output.find("files:     3 delivered, 3 equal, 0 differ"), std::string::npos)
        << complete.output;

    // The server's copy changed after publishing, as a stale cache serves it:
    // verify downloads it and tells; an installed file that changed is told too.
    ASSERT_TRUE(WriteFileText(served + "2\\readme.txt", "README.TXT"));
    ASSERT_TRUE(WriteFileText(install / "help\\index.txt", "changed here"));
    const PackRun differs = Pack("verify " + address + " " + Quoted(install.Path()) + " --json");
    EXPECT_EQ(differs.exitCode, 1u) << differs.output;
    const nlohmann::json verified = Parsed(differs);
    std::map<std::string, std::string> what;
    for (const auto& difference : verified["differences"])
        what[difference["path"]] = difference["what"];
    EXPECT_EQ(what, (std::map<std::string, std::string>{
                        {"help\\index.txt", "differs in size"},
                        {"readme.txt", "on the server: differs from what the signature covers"}}))
        << differs.output;

    // A copy on the server longer than signed is never taken beyond its size.
    ASSERT_TRUE(WriteFileText(served + "2\\app.dll", "app.dll and more"));
    const nlohmann::json longer =
        Parsed(Pack("verify " + address + " " + Quoted(install.Path()) + " --json"));
    bool told = false;
    for (const auto& difference : longer["differences"])
        told = told || (difference["path"] == "app.dll" &&
                        difference["what"].get<std::string>().rfind(
                            "on the server: too large: http://", 0) == 0);
    EXPECT_TRUE(told) << longer.dump();
}

// Unsigned packages are listed from their index; one without an index is
// refused by plan, verify and lint alike, with the launcher's reason.
TEST_F(WebTool, AnIndexIsReadAsTheLauncherReadsIt) {
    ASSERT_EQ(Publish("2", false).exitCode, 0u);
    const PackRun lint = Pack("lint " + address + " --json");
    EXPECT_EQ(lint.exitCode, 0u) << lint.output;
    EXPECT_EQ(Parsed(lint)["errors"], 0);

    // Over plain http nothing unsigned reaches a PC, which doctor says.
    const PackRun doctor = Pack("doctor " + address);
    EXPECT_EQ(doctor.exitCode, 1u) << doctor.output;
    EXPECT_NE(doctor.output.find("error    web        package.sig answers 404: the package is not "
                                 "signed; over plain http every launcher refuses it"),
              std::string::npos)
        << doctor.output;

    DeleteFileA((served + "package.index").c_str());
    const PackRun unlisted = Pack("lint " + address);
    EXPECT_EQ(unlisted.exitCode, 1u) << unlisted.output;
    EXPECT_NE(unlisted.output.find("error    package.index: the package has no index "
                                   "package.index on the web server (loader-pack publish writes "
                                   "one); the launcher refuses the package"),
              std::string::npos)
        << unlisted.output;
    Install(package.Path(), false);
    const PackRun verify = Pack("verify " + address + " " + Quoted(install.Path()));
    EXPECT_EQ(verify.exitCode, 1u) << verify.output;
    EXPECT_NE(verify.output.find("has no index"), std::string::npos) << verify.output;
}

// plan reads the sources as the launcher tries them: the first that answers
// is named; none answering is the launcher's unreachable.
TEST_F(WebTool, PlanTellsTheSourceUsed) {
    ASSERT_EQ(Publish("2", true).exitCode, 0u);
    const std::string closed =
        "http://127.0.0.1:" + std::to_string(TheWebServers().closed) + "/app/";
    const struct {
        const char* label;
        std::string updatePath;
        DWORD exitCode;
        std::string source;
        const char* outcome;
    } cases[] = {
        {"the share gone", elsewhere / "gone|" + address, 0, address, "completes"},
        {"the server closed, then the share", closed + "|" + package.Path(), 0, package.Path(),
         "no update"},
        {"nothing answers", closed, 1, "", "unreachable"},
    };
    WritePackageSettings("verid=1\r\nfiles=\r\ndirs=");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Install(c.updatePath, true);
        const PackRun run = Pack("plan " + Quoted(install.Path()) + " --json");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        const nlohmann::json plan = Parsed(run);
        EXPECT_EQ(plan["source"], c.source.empty() ? nlohmann::json() : nlohmann::json(c.source));
        EXPECT_EQ(plan["outcome"], c.outcome);
    }
}

// doctor asks the server for every file a launcher asks for, and names each
// thing it gets wrong with what to change.
TEST_F(WebTool, DoctorNamesWhatTheServerGetsWrong) {
    ASSERT_EQ(Publish("2", true).exitCode, 0u);
    const PackRun healthy = Pack("doctor " + address);
    EXPECT_EQ(healthy.exitCode, 0u) << healthy.output;
    EXPECT_NE(healthy.output.find("ok       web        3 files answer as the index names them: a "
                                  "new PC downloads 31 bytes"),
              std::string::npos)
        << healthy.output;

    const WebServers& servers = TheWebServers();
    const struct {
        const char* label;
        std::string address;
        const char* line;
    } cases[] = {
        {"a file missing", FaultyAddress("missing", "app.dll"),
         "error    web        the server answers 404 Not Found for 2/app.dll: copy every file "
         "publish wrote to the server"},
        {"the settings missing", FaultyAddress("missing", "options.ini"),
         "error    web        the server answers 404 Not Found for options.ini: copy every file "
         "publish wrote to the server, folders as they are; IIS also answers 404 for an "
         "extension it has no MIME type for (<mimeMap fileExtension=\".ini\" "
         "mimeType=\"text/plain\" />)"},
        {"IIS refuses .ini", FaultyAddress("iis", "options.ini"),
         "error    web        the server refuses to serve options.ini: it has no MIME type for "
         ".ini (HTTP status 404): give .ini the MIME type text/plain (IIS, web.config: <mimeMap "
         "fileExtension=\".ini\" mimeType=\"text/plain\" />)"},
        {"IIS refuses .sig", FaultyAddress("iis", "package.sig"),
         "error    web        the server refuses to serve package.sig: it has no MIME type for "
         ".sig"},
        {"IIS refuses .index", FaultyAddress("iis", "package.index"),
         "error    web        the server refuses to serve package.index: it has no MIME type "
         "for .index"},
        {"a page for the settings", FaultyAddress("page", "options.ini"),
         "error    web        the server answers options.ini with an HTML page (text/html) "
         "instead of the file: serve the file as it is"},
        {"a page for a file", FaultyAddress("page", "readme.txt"),
         "error    web        the server answers 2/readme.txt with an HTML page (text/html) "
         "instead of the file"},
        {"a redirect followed to a page", FaultyAddress("tohttp", "app.dll"),
         "error    web        the server answers 2/app.dll with an HTML page"},
        {"a certificate not trusted",
         "https://127.0.0.1:" + std::to_string(servers.nginxTls) + "/" + name + "/",
         "error    web        the server's certificate is not one this PC trusts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const PackRun run = Pack("doctor " + c.address);
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    }

    // An install that updates from the server is told the same.
    const std::string faulty = FaultyAddress("page", "readme.txt");
    Install(faulty, true);
    const PackRun run = Pack("doctor " + Quoted(install.Path()));
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_NE(run.output.find("ok       package    " + faulty + " holds package 2"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("error    web        the server answers 2/readme.txt with an HTML "
                              "page"),
              std::string::npos)
        << run.output;
}

} // namespace
