// Updates from a web server: the built launcher against nginx and the fault
// server on 127.0.0.1, with packages that the built loader-pack published
// into the folder nginx serves.
#include "settings/InstalledSettings.h"
#include "tests/wine/WebFixture.h"
#include "update/run/UpdateRun.h"
#include "update/stage/PackageStage.h"
#include "update/web/WebPackage.h"

#include <set>
#include <windows.h>

namespace {

const std::vector<std::string> kReleaseFiles = {"app.dll", "readme.txt", "help\\index.txt",
                                                "help\\empty\\"};

class WebUpdate : public WebFixture {
protected:
    void SetUp() override { SetUpServed("web", kReleaseFiles); }

    // The installed settings: updatepath, the key when asked, a log.
    void Install(const std::string& updatePath, bool withKey = true, const std::string& more = "") {
        ASSERT_TRUE(WriteFileText(install / "options.ini",
                                  "[update]\r\nupdatepath=" + updatePath + "\r\nverid=1\r\n" +
                                      (withKey ? "publickey=" + publicKey + "\r\n" : "") + more +
                                      "log=update.log\r\n"));
    }

    // Runs the launcher with arguments and checks the program started.
    void RunAndExpectLaunch() {
        DeleteFileA(record.c_str());
        EXPECT_EQ(RunLoader("go"), 0u);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " go");
    }

    // What nginx served since requests were counted last, by path below the package.
    std::vector<std::string> NewRequests() {
        const std::vector<ServedRequest> all = ServedRequests();
        std::vector<std::string> uris;
        for (size_t i = seen; i < all.size(); ++i)
            if (all[i].uri.rfind("/" + name + "/", 0) == 0)
                uris.push_back(all[i].uri.substr(name.size() + 2));
        seen = all.size();
        return uris;
    }

    // The package through the fault server, with its rules ("-": none).
    std::string FaultAddress(const std::string& rules) const {
        return "http://127.0.0.1:" + std::to_string(TheWebServers().fault) + "/pkg/" + rules + "/" +
               name + "/";
    }

    // The fault server's answers for a file of the package since they were
    // counted last, whatever the rules.
    std::vector<FaultRequest> NewFaultRequests(const std::string& file) {
        const std::vector<FaultRequest> all = FaultRequests();
        std::vector<FaultRequest> found;
        const std::string tail = "/" + name + "/" + file;
        for (size_t i = faultSeen; i < all.size(); ++i)
            if (all[i].path.size() >= tail.size() &&
                all[i].path.compare(all[i].path.size() - tail.size(), tail.size(), tail) == 0)
                found.push_back(all[i]);
        return found;
    }
    void CountFaultRequestsFromNow() { faultSeen = FaultRequests().size(); }

    // What ~ldr.web holds: each file's name and size.
    std::map<std::string, unsigned long long> Kept() const {
        std::map<std::string, unsigned long long> kept;
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((install / "~ldr.web\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return kept;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                kept[found.cFileName] =
                    (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) |
                    found.nFileSizeLow;
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return kept;
    }

    // The kept bytes' file, empty when there is none or more than one.
    std::string KeptBytesFile() const {
        std::string bytes;
        int count = 0;
        for (const auto& file : Kept())
            if (file.first.size() > 5 && file.first.substr(file.first.size() - 5) == ".part") {
                bytes = install / ("~ldr.web\\" + file.first);
                ++count;
            }
        return count == 1 ? bytes : std::string();
    }

    std::string LogLine(const char* start) const {
        std::string found;
        for (const std::string& line : SplitLines(ReadFileText(install / "update.log")))
            if (line.rfind(start, 0) == 0)
                found = line;
        return found;
    }

    size_t seen = 0;
    size_t faultSeen = 0;
};

// The walk over the signed manifest brings what a share run brings: the same
// names and the id recorded; at the next package only what changed moves.
TEST_F(WebUpdate, ASignedPackageArrivesOverHttpAndOnlyChangedFilesMoveLater) {
    const PackRun published = Publish("2");
    ASSERT_EQ(published.exitCode, 0u) << published.output;
    ASSERT_TRUE(FileExists(served + "package.index"));
    Install(address);
    NewRequests();
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "2");
    const Tree installed = Installed();
    for (const char* path : {"app.dll", "readme.txt", "help\\index.txt"})
        EXPECT_EQ(installed.count(path), 1u) << path;
    EXPECT_EQ(installed.count("help\\empty\\"), 0u) << "no signed file goes into it";
    EXPECT_EQ(ReadFileText(install / "help\\index.txt"), ReadFileText(release / "help\\index.txt"));
    EXPECT_FALSE(FileExists(install / "~ldr.web")) << "the settings' copy goes once read";
    EXPECT_EQ(LogLine("source:"), "source:      " + address);
    const std::vector<std::string> first = NewRequests();
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()),
              (std::set<std::string>{"options.ini", "package.sig", "2/app.dll", "2/readme.txt",
                                     "2/help/index.txt"}));

    // One file changes: only it is downloaded; the others cost a local hash.
    ASSERT_TRUE(WriteFileText(release / "readme.txt", "a new readme"));
    ASSERT_EQ(Publish("3").exitCode, 0u);
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "3");
    EXPECT_EQ(ReadFileText(install / "readme.txt"), "a new readme");
    EXPECT_EQ(NewRequests(),
              (std::vector<std::string>{"options.ini", "package.sig", "3/readme.txt"}));
    EXPECT_NE(LogLine("outcome:").find("recorded"), std::string::npos) << LogLine("outcome:");
}

// A file on the server that is not what was signed never takes its place,
// and the run is left for the next start.
TEST_F(WebUpdate, AFileNotAsSignedIsNotPlaced) {
    ASSERT_EQ(Publish("2").exitCode, 0u);
    const std::string original = ReadFileText(served + "2\\readme.txt");
    ASSERT_TRUE(WriteFileText(served + "2\\readme.txt", std::string(original.size(), 'X')));
    Install(address);
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "1");
    EXPECT_FALSE(FileExists(install / "readme.txt"));
    EXPECT_NE(LogLine("outcome:").find("left for the next start"), std::string::npos)
        << LogLine("outcome:");
    // Nor one the server sends longer than signed: no more than its size is taken.
    ASSERT_TRUE(WriteFileText(served + "2\\readme.txt", original + "more"));
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "1");
    EXPECT_FALSE(FileExists(install / "readme.txt"));
    EXPECT_NE(ReadFileText(install / "update.log").find("readme.txt: too large: http://"),
              std::string::npos)
        << "the step names the web failure";
    const Tree installed = Installed();
    for (const auto& entry : installed)
        EXPECT_EQ(entry.first.find("~ldr"), std::string::npos) << entry.first;
}

// Plain http carries an unsigned package to no one.
TEST_F(WebUpdate, AnUnsignedPackageOverPlainHttpIsRefused) {
    ASSERT_EQ(Publish("2", false).exitCode, 0u);
    Install(address, false, "status=status.ini\r\n");
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "1");
    EXPECT_FALSE(FileExists(install / "app.dll"));
    std::map<std::string, std::string> status = ReadRecord(install / "status.ini");
    EXPECT_EQ(status["outcome"], "refused");
    EXPECT_NE(status["reason"].find("plain http"), std::string::npos) << status["reason"];
    EXPECT_EQ(status["source"], address);
}

// The sources are tried in order; the first that answers is used.
TEST_F(WebUpdate, TheFirstSourceThatAnswersIsUsed) {
    ASSERT_EQ(Publish("2").exitCode, 0u);
    const WebServers& servers = TheWebServers();
    // share|web with the share gone.
    Install(elsewhere / "gone|" + address);
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "2");
    EXPECT_EQ(LogLine("source:"), "source:      " + address);

    // web|share with the server closed: the share is used.
    RemoveTree(install / "app.dll");
    ASSERT_TRUE(WriteFileText(package / "options.ini",
                              "[update]\r\nverid=7\r\nfiles=app.dll\r\ndirs=\r\n"));
    ASSERT_TRUE(WriteFileText(package / "app.dll", "from the share"));
    Install("http://127.0.0.1:" + std::to_string(servers.closed) + "/app/|" + package.Path(),
            false);
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "7");
    EXPECT_EQ(ReadFileText(install / "app.dll"), "from the share");
    EXPECT_EQ(LogLine("source:"), "source:      " + package.Path());
}

// A server that never answers, or a closed port, costs the start no more
// than the bound: the program starts and nothing changes. (A hang guard,
// not a speed measurement: bench/run measures.)
TEST_F(WebUpdate, ASilentOrClosedServerLeavesTheStartAlone) {
    const WebServers& servers = TheWebServers();
    const struct {
        const char* label;
        std::string updatePath;
    } cases[] = {
        {"never answers", "http://127.0.0.1:" + std::to_string(servers.fault) + "/hold/"},
        {"refused connection", "http://127.0.0.1:" + std::to_string(servers.closed) + "/app/"},
    };
    for (const auto& c : cases) {
        Install(c.updatePath, true, "webtimeout=1\r\nstatus=status.ini\r\n");
        const DWORD started = GetTickCount();
        RunAndExpectLaunch();
        EXPECT_LT(GetTickCount() - started, 30000u) << c.label;
        EXPECT_EQ(InstalledVersionId(), "1") << c.label;
        std::map<std::string, std::string> status = ReadRecord(install / "status.ini");
        EXPECT_EQ(status["outcome"], "unreachable")
            << c.label << ": " << ReadFileText(install / "status.ini");
        EXPECT_NE(status["reason"].find(c.updatePath), std::string::npos) << status["reason"];
    }
}

// Without a key, the index says what the package holds; the launcher reads
// it (over https only: here the reads and the run are driven in process).
TEST_F(WebUpdate, AnUnsignedPackageIsWalkedFromItsIndex) {
    ASSERT_EQ(Publish("2", false).exitCode, 0u);
    Install(address, false);
    const InstalledSettings installed = ReadInstalledSettings((install / "options.ini").c_str());
    {
        CWebPackage web(install.Path().c_str(), address.c_str(), 3000);
        Package read;
        CString why;
        bool refused = false;
        ASSERT_TRUE(web.ReadSettings(read, why)) << why.GetString();
        EXPECT_STREQ(read.settings.versionId, "2");
        ASSERT_TRUE(web.ReadIndex(read, why, refused)) << why.GetString();
        const UpdateRunResult run =
            RunAutomatedUpdate(install.Path().c_str(), installed, read, nullptr, {}, nullptr, &web);
        EXPECT_EQ(run.report.Failures(), 0);
        EXPECT_STREQ(run.packageIdAfter, "2");
    }
    EXPECT_EQ(ReadFileText(install / "help\\index.txt"), ReadFileText(release / "help\\index.txt"));
    EXPECT_TRUE(FileExists(install / "help\\empty")) << "the index's folder lines make folders";

    // An index that is not the package's, or none, refuses it.
    const struct {
        const char* label;
        std::string index; // empty: none
        const char* reason;
    } cases[] = {
        {"none", "", "loader-pack publish writes one"},
        {"another id", "loader package manifest 1\r\nverid=1\r\nfiles=2\\*\r\ndirs=\r\n",
         "does not name the id"},
        {"damaged", "loader package manifest 1\r\nverid=2\r\n", "damaged"},
        {"a parent step",
         "loader package manifest 1\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\nfile=1 " +
             std::string(64, '0') + " 2\\..\\x\r\n",
         "which no file of it can be"},
    };
    for (const auto& c : cases) {
        DeleteFileA((served + "package.index").c_str());
        if (!c.index.empty()) {
            ASSERT_TRUE(WriteFileText(served + "package.index", c.index));
        }
        CWebPackage web(install.Path().c_str(), address.c_str(), 3000);
        Package read;
        CString why;
        bool refused = false;
        ASSERT_TRUE(web.ReadSettings(read, why)) << why.GetString();
        EXPECT_FALSE(web.ReadIndex(read, why, refused)) << c.label;
        EXPECT_TRUE(refused) << c.label;
        EXPECT_NE(std::string(why.GetString()).find(c.reason), std::string::npos)
            << c.label << ": " << why.GetString();
    }
}

// A package with prune over the web removes what the package before it
// delivered and it does not, as from a share; what stays unchanged (never
// downloaded again) stays.
TEST_F(WebUpdate, APackageWithPruneRemovesWhatItNoLongerDelivers) {
    MakeTree(release.Path(), {"old\\", "old\\gone.dll"});
    ASSERT_EQ(Publish("2", true, " --prune").exitCode, 0u);
    Install(address);
    RunAndExpectLaunch();
    ASSERT_EQ(InstalledVersionId(), "2") << ReadFileText(install / "update.log");
    ASSERT_TRUE(FileExists(install / "old\\gone.dll"));
    RemoveTree(release / "old");
    ASSERT_EQ(Publish("3", true, " --prune").exitCode, 0u);
    NewRequests();
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "3");
    EXPECT_FALSE(FileExists(install / "old")) << ReadFileText(install / "update.log");
    EXPECT_EQ(ReadFileText(install / "help\\index.txt"), ReadFileText(release / "help\\index.txt"));
    EXPECT_EQ(ReadFileText(install / "app.dll"), ReadFileText(release / "app.dll"));
    for (const std::string& uri : NewRequests())
        EXPECT_EQ(uri.rfind("3/", 0), std::string::npos) << "downloaded again: " << uri;
}

// Never asks a look to stop.
class LookToTheEnd : public CopyProgress {
public:
    void FileStarted(const CString&, unsigned long long) override {}
    void FileCopied(unsigned long long) override {}
    void FileEnded() override {}
    bool Cancelled() const override { return false; }
};

// With prefetch the files download into the stage while the program runs: a
// second look downloads nothing again, and the next start takes them with
// no download of a file. An unsigned package over plain http is staged no
// more than it is applied.
TEST_F(WebUpdate, APrefetchDownloadsIntoTheStageAndTheRunTakesIt) {
    ASSERT_EQ(Publish("2").exitCode, 0u);
    Install(address, false);
    LookToTheEnd progress;
    EXPECT_EQ(StagePackage(install.Path().c_str(), progress), StageResult::Refused);
    EXPECT_FALSE(FileExists(install / "~ldr.stage"));

    Install(address);
    NewRequests();
    EXPECT_EQ(StagePackage(install.Path().c_str(), progress), StageResult::Complete);
    const std::vector<std::string> looked = NewRequests();
    EXPECT_EQ(std::set<std::string>(looked.begin(), looked.end()),
              (std::set<std::string>{"options.ini", "package.sig", "2/app.dll", "2/readme.txt",
                                     "2/help/index.txt"}));
    EXPECT_FALSE(FileExists(install / "app.dll")) << "a stage installs nothing by itself";
    EXPECT_EQ(StagePackage(install.Path().c_str(), progress), StageResult::Complete);
    EXPECT_EQ(NewRequests(), (std::vector<std::string>{"options.ini", "package.sig"}));

    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "2");
    for (const char* path : {"app.dll", "readme.txt", "help\\index.txt"})
        EXPECT_EQ(ReadFileText(install / path), ReadFileText(release / path)) << path;
    EXPECT_EQ(NewRequests(), (std::vector<std::string>{"options.ini", "package.sig"}));
    EXPECT_FALSE(FileExists(install / "~ldr.stage")) << "a stage taken whole goes";
}

// A big file of the package, and how far the fault server's connection drop
// cuts it.
constexpr size_t kBigSize = 300000;
constexpr unsigned long long kCutAt = 100000;

// A download cut off keeps its bytes in ~ldr.web; the next attempt asks for
// the rest when the server still serves the same file, else for all of it,
// and the file lands whole and as signed either way.
TEST_F(WebUpdate, ACutOffDownloadGoesOnFromItsBytesWhileTheServerServesTheSameFile) {
    ASSERT_TRUE(WriteBigFile(release / "big.bin", kBigSize, 7));
    ASSERT_EQ(Publish("2").exitCode, 0u);
    const std::string big = ReadFileText(release / "big.bin");
    const struct {
        const char* what;
        const char* rules; // of the second attempt
        unsigned long status;
        unsigned long long first;
    } cases[] = {
        {"the same file: the rest", "-", 206, kCutAt},
        {"another ETag: all again", "etag=another", 200, 0},
        {"ranges not served: all again", "norange", 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(install / "big.bin");
        Install(FaultAddress("drop=" + std::to_string(kCutAt)), true, "status=status.ini\r\n");
        CountFaultRequestsFromNow();
        RunAndExpectLaunch();
        EXPECT_EQ(InstalledVersionId(), "1");
        EXPECT_FALSE(FileExists(install / "big.bin"));
        std::map<std::string, std::string> status = ReadRecord(install / "status.ini");
        EXPECT_EQ(status["outcome"], "pending");
        EXPECT_NE(status["reason"].find("big.bin: cut off"), std::string::npos) << status["reason"];
        const std::string kept = KeptBytesFile();
        ASSERT_FALSE(kept.empty()) << "no bytes kept";
        EXPECT_EQ(ReadFileText(kept), big.substr(0, kCutAt));
        EXPECT_EQ(Kept().size(), 2u) << "the bytes and their record";

        Install(FaultAddress(c.rules), true, "status=status.ini\r\n");
        RunAndExpectLaunch();
        EXPECT_EQ(InstalledVersionId(), "2") << ReadFileText(install / "status.ini");
        EXPECT_EQ(ReadFileText(install / "big.bin"), big);
        const std::vector<FaultRequest> asked = NewFaultRequests("2/big.bin");
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[1].status, c.status);
        EXPECT_EQ(asked[1].first, c.first);
        EXPECT_EQ(asked[1].bytes, kBigSize - c.first) << "never more than the file";
        EXPECT_TRUE(Kept().empty()) << "a completed run keeps nothing";
        EXPECT_FALSE(FileExists(install / "~ldr.web"));
    }
}

// The kept bytes are a start the final hash checks with the rest: spoiled on
// the disk, they place nothing, go, and the next attempt starts again.
TEST_F(WebUpdate, KeptBytesSpoiledOnTheDiskPlaceNothingAndTheNextAttemptStartsAgain) {
    ASSERT_TRUE(WriteBigFile(release / "big.bin", kBigSize, 8));
    ASSERT_EQ(Publish("2").exitCode, 0u);
    Install(FaultAddress("drop=" + std::to_string(kCutAt)));
    CountFaultRequestsFromNow();
    RunAndExpectLaunch();
    const std::string kept = KeptBytesFile();
    ASSERT_FALSE(kept.empty());
    ASSERT_TRUE(WriteFileText(kept, std::string(kCutAt, 'X')));

    Install(FaultAddress("-"), true, "status=status.ini\r\n");
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "1");
    EXPECT_FALSE(FileExists(install / "big.bin"));
    std::map<std::string, std::string> status = ReadRecord(install / "status.ini");
    EXPECT_EQ(status["outcome"], "pending");
    EXPECT_NE(status["reason"].find("big.bin"), std::string::npos) << status["reason"];
    EXPECT_TRUE(KeptBytesFile().empty()) << "spoiled bytes are not kept";
    EXPECT_FALSE(AnyNamed(install / "~ldr????.tmp")) << "nor is the copy";

    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "2");
    EXPECT_EQ(ReadFileText(install / "big.bin"), ReadFileText(release / "big.bin"));
    const std::vector<FaultRequest> asked = NewFaultRequests("2/big.bin");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].first, kCutAt) << "the spoiled bytes were gone on from";
    EXPECT_EQ(asked[2].first, 0u) << "then all of it again";
    EXPECT_EQ(asked[2].bytes, kBigSize);
}

// A server that stops sending ends the run: its bytes are kept, the files
// after it are not asked for, the program starts and the run is pending.
// (30 s of silence: the launcher's own bound.)
TEST_F(WebUpdate, ADownloadThatReceivesNothingFor30SecondsEndsTheRunAsPending) {
    ASSERT_TRUE(WriteBigFile(release / "big.bin", kBigSize, 9));
    ASSERT_TRUE(WriteBigFile(release / "big2.bin", kBigSize, 10));
    ASSERT_EQ(Publish("2").exitCode, 0u);
    Install(FaultAddress("stall=" + std::to_string(kCutAt)), true, "status=status.ini\r\n");
    CountFaultRequestsFromNow();
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "1");
    std::map<std::string, std::string> status = ReadRecord(install / "status.ini");
    EXPECT_EQ(status["outcome"], "pending");
    EXPECT_NE(status["reason"].find("the server sent nothing for 30 s"), std::string::npos)
        << status["reason"];
    const std::string kept = KeptBytesFile();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(ReadFileText(kept), ReadFileText(release / "big.bin").substr(0, kCutAt));
    EXPECT_EQ(NewFaultRequests("2/big.bin").size(), 1u);
    // Listed after it: never asked for once the server went silent.
    EXPECT_TRUE(NewFaultRequests("2/big2.bin").empty());
    EXPECT_TRUE(NewFaultRequests("2/readme.txt").empty());
}

// The box while a file downloads over a slow link (nginx's /slow/, 16 KiB/s,
// so about 6 s): it answers, and its bar rises with the bytes as they come,
// not a file at a time.
TEST_F(WebUpdate, TheBoxAnswersAndShowsTheBytesWhileAFileDownloads) {
    if (!HaveDisplay())
        GTEST_SKIP() << "the box needs a display";
    ASSERT_TRUE(WriteBigFile(release / "media.bin", 96 * 1024, 3));
    ASSERT_EQ(Publish("2").exitCode, 0u);
    Install("http://127.0.0.1:" + std::to_string(TheWebServers().nginx) + "/slow/" + name + "/");
    const std::string watcherRecord = elsewhere / "watcher record.txt";
    HANDLE watcher = StartProgram("\"" + BuildFolder() + "box_watcher.exe\" \"" + watcherRecord +
                                      "\" \"\" 60000",
                                  elsewhere.Path(), CREATE_NO_WINDOW);
    ASSERT_NE(watcher, nullptr);
    for (int i = 0; i < 2000 && ReadRecord(watcherRecord)["ready"] != "1"; ++i)
        Sleep(10);
    RunAndExpectLaunch();
    EXPECT_EQ(WaitForSingleObject(watcher, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(watcher);
    EXPECT_EQ(InstalledVersionId(), "2");
    auto watched = ReadRecord(watcherRecord);
    ASSERT_EQ(watched["found"], "1") << "no box";
    EXPECT_GT(std::stoul(watched["samples"]), 10u);
    EXPECT_EQ(watched["unanswered"], "0") << "the box did not answer within 100 ms";
    EXPECT_GE(std::stoul(watched["rises"]), 3u) << "the bar did not rise as the bytes came";
    EXPECT_EQ(watched["falls"], "0");
    EXPECT_GT(std::stol(watched["lastposition"]), std::stol(watched["firstposition"]));
    EXPECT_EQ(watched["gone"], "1");
}

} // namespace
