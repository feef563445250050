// Updates that land whole: the installed version id is recorded only for a
// run that copied everything its package holds, from a package that stayed
// the same; a launcher replaces its own file; the opt-in update log tells
// what each run did.
#include "update/copy/CopyRules.h"

#include "tests/wine/UpdateFixture.h"

#include <functional>

namespace {

const char kArguments[] = "whole \"update\"";

class WholeUpdate : public UpdateFixture {
protected:
    WholeUpdate() = default;
    explicit WholeUpdate(const std::string& launcher)
        : UpdateFixture("loader install", "", launcher) {}

    // Starts the launcher and checks that the main program followed.
    void RunAndExpectLaunch() {
        DeleteFileA(record.c_str());
        EXPECT_EQ(RunLoader(kArguments), 0u);
        const std::string commandLine = ProbeRecord()["commandline"];
        EXPECT_EQ(commandLine, QuotedProgram() + " " + kArguments);
        if (commandLine.empty()) {
            // Tells a launcher that ended before its program from one that never
            // started it.
            Sleep(2000);
            ADD_FAILURE() << "two seconds later the probe record holds \"" << ReadFileText(record)
                          << "\"";
        }
    }

    // The package's files, as they should arrive in the install folder.
    Tree PackageFiles() const {
        Tree files = Snapshot(package.Path());
        files.erase("options.ini");
        return files;
    }

    std::vector<std::string> LogBlocks(const std::string& path) const {
        std::vector<std::string> blocks;
        for (const std::string& line : SplitLines(ReadFileText(path))) {
            if (line.rfind("==== ", 0) == 0)
                blocks.emplace_back();
            if (!blocks.empty())
                blocks.back() += line + "\n";
        }
        return blocks;
    }
};

// A file of the package held open by another program (a second instance, a
// virus scanner) cannot be replaced: the run is not recorded, and the next
// start, with the file released, finishes the update.
TEST_F(WholeUpdate, ALockedFileLeavesTheUpdateForTheNextStart) {
    MakeTree(package.Path(), {"a.txt", "held.txt", "help\\index.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt;held.txt\r\ndirs=help");
    WriteInstalledSettings(package.Path(), "1");
    ASSERT_TRUE(WritePrivateProfileStringA("update", "log", "update.log",
                                           (install / "options.ini").c_str()));
    ASSERT_TRUE(WriteFileText(install / "held.txt", "old"));
    HANDLE holder = CreateFileA((install / "held.txt").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    RunAndExpectLaunch();
    CloseHandle(holder);
    EXPECT_EQ(InstalledVersionId(), "1");
    EXPECT_EQ(ReadFileText(install / "held.txt"), "old");
    EXPECT_EQ(ReadFileText(install / "a.txt"), "a.txt");
    std::vector<std::string> blocks = LogBlocks(install / "update.log");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NE(blocks[0].find("  FAILED          " + install.Path() + "held.txt: "),
              std::string::npos)
        << blocks[0];
    // The system's reason and its code; Windows and Wine give different ones.
    EXPECT_NE(blocks[0].find(" (error "), std::string::npos) << blocks[0];
    EXPECT_NE(blocks[0].find("outcome:     left for the next start: 1 step failed"),
              std::string::npos)
        << blocks[0];

    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "2");
    Tree expected = PackageFiles();
    expected["update.log"] = ReadFileText(install / "update.log");
    EXPECT_EQ(Installed(), expected);
    blocks = LogBlocks(install / "update.log");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NE(blocks[1].find("outcome:     recorded 2\n"), std::string::npos) << blocks[1];

    // Starts without an update write nothing.
    RunAndExpectLaunch();
    EXPECT_EQ(LogBlocks(install / "update.log").size(), 2u);
}

// What happens to the package while a run copies from it: republished under
// a new id, or its share gone. Neither run is recorded on the strength of
// what it copied; the next start applies the package whole. A share gone
// once the box shows, before the first copy, fails no step (every entry
// then matches nothing): only the package's id, read again after the copy,
// keeps that run from being recorded.
TEST_F(WholeUpdate, APackageThatChangesOrGoesDuringTheRunIsNotRecorded) {
    const std::string share = ServeShare("midrun");
    if (share.empty())
        GTEST_SKIP() << "no Wine prefix to serve the share from";
    const std::string gone = share.substr(0, share.size() - 1) + " gone";
    const auto goes = [&] { MoveFileA(share.c_str(), gone.c_str()); };
    const auto comesBack = [&] { MoveFileA(gone.c_str(), share.c_str()); };
    enum class When { Copying, BoxShown };
    const struct {
        const char* name;
        When when;
        std::function<void()> during; // at that moment of the run
        std::function<void()> after;  // before the next start
        const char* recorded;
    } cases[] = {
        {"republished", When::Copying,
         [&] {
             WriteFileText(share + "options.ini",
                           "[update]\r\nverid=3\r\nfiles=big*.bin;a.txt\r\ndirs=");
         },
         [] {}, "3"},
        {"share gone", When::Copying, goes, comesBack, "2"},
        {"share gone before the first copy", When::BoxShown, goes, comesBack, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : Installed())
            RemoveTree(install / entry.first);
        RemoveTree(share);
        ASSERT_TRUE(CreateDirectoryA(share.c_str(), nullptr));
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(WriteBigFile(share + "big" + std::to_string(i) + ".bin", 16 << 20,
                                     static_cast<unsigned>(i)));
        MakeTree(share, {"a.txt"});
        ASSERT_TRUE(WriteFileText(share + "options.ini",
                                  "[update]\r\nverid=2\r\nfiles=big*.bin;a.txt\r\ndirs="));
        WriteInstalledSettings("\\\\fileserver\\midrun", "1");

        DeleteFileA(record.c_str());
        HANDLE loader = StartLoader(kArguments);
        ASSERT_NE(loader, nullptr);
        // Act at once: a look at the names or the window only, which takes
        // no time. The box paints for a while before the first copy.
        const auto copying = [&] {
            return AnyNamed(install / "big*") || AnyNamed(install / "~ldr*");
        };
        bool seen = false;
        for (int i = 0; i < 60000 && !seen; ++i) {
            seen = c.when == When::Copying ? copying()
                                           : FindWindowA(nullptr, "Automated update") != nullptr;
            if (!seen)
                Sleep(1);
        }
        ASSERT_TRUE(seen) << (c.when == When::Copying
                                  ? "the copy was not seen"
                                  : "the box was not seen (it needs a display: scripts/with-wine)");
        if (c.when == When::BoxShown) {
            EXPECT_FALSE(copying()) << "the copy began before the box had painted";
        }
        c.during();
        EXPECT_EQ(FinishLoader(loader), 0u);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " " + kArguments);
        EXPECT_EQ(InstalledVersionId(), "1");
        if (c.when == When::BoxShown) {
            EXPECT_EQ(Installed(), Tree{}) << "copied from a share that was gone";
        }

        c.after();
        RunAndExpectLaunch();
        EXPECT_EQ(InstalledVersionId(), c.recorded);
        Tree expected = Snapshot(share);
        expected.erase("options.ini");
        EXPECT_EQ(Installed(), expected);
    }
}

// A package that brings the installed settings file (to move a fleet to a
// new update folder, say) but names no update folder and no log in it would
// cut every PC off from all later updates: what the new file lacks of those
// comes back at once, and the folder list comes from the package the run
// started with.
TEST_F(WholeUpdate, ANewSettingsFileWithoutUpdatePathKeepsTheLauncherReachable) {
    MakeTree(package.Path(), {"a.txt", "help\\index.txt"});
    WritePackageSettings("verid=2\r\nfiles=*.*\r\ndirs=help");
    WriteInstalledSettings(package.Path(), "1");
    ASSERT_TRUE(WritePrivateProfileStringA("update", "log", "update.log",
                                           (install / "options.ini").c_str()));

    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "2");
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA("update", "updatepath", "<missing>", value, sizeof(value),
                             (install / "options.ini").c_str());
    EXPECT_EQ(std::string(value), package.Path());
    GetPrivateProfileStringA("update", "log", "<missing>", value, sizeof(value),
                             (install / "options.ini").c_str());
    EXPECT_EQ(std::string(value), "update.log");
    Tree expected = PackageFiles();
    expected["update.log"] = ReadFileText(install / "update.log");
    EXPECT_EQ(Installed(), expected) << "no empty folder \"none\"";

    // Still reachable: the next package arrives.
    MakeTree(package.Path(), {"b.txt"});
    WritePackageSettings("verid=3\r\nfiles=*.*\r\ndirs=help");
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "3");
    EXPECT_EQ(ReadFileText(install / "b.txt"), "b.txt");
}

// Publishers rename the launcher and ship newer ones inside the package.
class SelfUpdate : public WholeUpdate {
protected:
    SelfUpdate() : WholeUpdate("MyApp.exe") {}
};

TEST_F(SelfUpdate, TheLauncherReplacesItsOwnFileAndTheOldOneGoesAtTheNextStart) {
    const std::string oldLauncher = ReadFileText(install / "MyApp.exe");
    // Unread, it would compare equal to any file that cannot be read either.
    ASSERT_GT(oldLauncher.size(), 4096u) << "the installed launcher was not read";
    // A launcher that runs as the old one does, told apart by its last bytes.
    const std::string newLauncher = oldLauncher + "newer launcher";
    ASSERT_TRUE(WriteFileText(package / "MyApp.exe", newLauncher));
    MakeTree(package.Path(), {"a.txt"});
    WritePackageSettings("verid=2\r\nfiles=MyApp.exe;a.txt\r\ndirs=");
    WriteInstalledSettings(package.Path(), "1");

    {
        SCOPED_TRACE("the start that replaces the launcher");
        RunAndExpectLaunch();
    }
    EXPECT_EQ(InstalledVersionId(), "2") << "the run was not complete";
    EXPECT_TRUE(ReadFileText(install / "MyApp.exe") == newLauncher) << "the launcher stayed";
    EXPECT_EQ(ReadFileText(install / "a.txt"), "a.txt");
    int aside = 0;
    for (const auto& entry : Snapshot(install.Path())) {
        if (IsCopyTempName(entry.first.c_str())) {
            ++aside;
            EXPECT_TRUE(ReadFileText(install / entry.first) == oldLauncher);
        }
    }
    EXPECT_EQ(aside, 1) << "the old launcher was not moved aside";

    // The new launcher starts the program and removes the old one.
    {
        SCOPED_TRACE("the new launcher's first start");
        RunAndExpectLaunch();
    }
    EXPECT_EQ(Installed(), (Tree{{"a.txt", "a.txt"}}));
    EXPECT_TRUE(ReadFileText(install / "MyApp.exe") == newLauncher);
}

// An old launcher's file that is still held as the next start begins (its
// process about to end, a scanner looking at it) goes in that start once it
// is let go of, and its program is not kept waiting meanwhile: the first try
// comes before the program's start, the tries that wait come after it (the
// status record is written in between). One held throughout stays for a
// later start.
TEST_F(SelfUpdate, AnOldLauncherHeldForAMomentGoesInTheSameStart) {
    TempFolder records{"loader status"};
    const std::string status = records / "pc.ini";
    WritePackageSettings("verid=1\r\nfiles=\r\ndirs=");
    WriteInstalledSettings(package.Path(), "1");
    ASSERT_TRUE(WritePrivateProfileStringA("update", "status", status.c_str(),
                                           (install / "options.ini").c_str()));
    const std::string aside = install / "~ldrbeef.old";
    enum class Holder { OpenFile, RunningProgram };
    const struct {
        const char* name;
        Holder holder;
        bool letGo; // once the program has started
    } cases[] = {
        {"held open by another program", Holder::OpenFile, true},
        {"the old launcher's process, which ends", Holder::RunningProgram, true},
        {"held open throughout the start", Holder::OpenFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.holder == Holder::OpenFile) {
            ASSERT_TRUE(WriteFileText(aside, "an old launcher"));
            held = CreateFileA(aside.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        } else {
            // Moved aside while it runs, as a launcher replacing itself is.
            const std::string running = install / "old launcher.exe";
            ASSERT_TRUE(CopyFileA((BuildFolder() + "probe.exe").c_str(), running.c_str(), FALSE));
            SetEnvironmentVariableA("LOADER_PROBE_RECORD", (elsewhere / "old record.txt").c_str());
            SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", "600000");
            held = StartProgram("\"" + running + "\"", elsewhere.Path());
            SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", nullptr);
            SetEnvironmentVariableA("LOADER_PROBE_RECORD", record.c_str());
            ASSERT_NE(held, nullptr);
            ASSERT_TRUE(MoveFileA(running.c_str(), aside.c_str())) << GetLastError();
            EXPECT_FALSE(DeleteFileA(aside.c_str())) << "a running program's file was removed";
        }
        DeleteFileA(status.c_str());
        DeleteFileA(record.c_str());
        const HANDLE loader = StartLoader(kArguments);
        ASSERT_NE(loader, nullptr);
        const bool started = AwaitThat(
            [&] { return FileExists(status) || WaitForSingleObject(loader, 0) == WAIT_OBJECT_0; });
        EXPECT_TRUE(FileExists(aside)) << "removed while held";
        const auto letGo = [&] {
            if (c.holder == Holder::RunningProgram) {
                TerminateProcess(held, 0);
                WaitForSingleObject(held, 10000);
            }
            CloseHandle(held);
        };
        if (c.letGo)
            letGo();
        EXPECT_EQ(FinishLoader(loader), 0u);
        if (!c.letGo)
            letGo();
        EXPECT_TRUE(started) << "the launcher wrote no status record";
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " " + kArguments);
        EXPECT_EQ(FileExists(aside), !c.letGo);
        DeleteFileA(aside.c_str());
    }
}

// An administrator switches the log on for a whole fleet with a package that
// brings the installed settings: one log folder, one file per computer.
TEST_F(WholeUpdate, AFleetLogsEachComputerInAFileOfItsOwn) {
    TempFolder logs{"loader logs"};
    TempFolder secondInstall{"loader second install"};
    ASSERT_TRUE(CopyFileA((BuildFolder() + "loader.exe").c_str(),
                          (secondInstall / "loader.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((BuildFolder() + "probe.exe").c_str(),
                          (secondInstall / "_prog.exe").c_str(), FALSE));
    MakeTree(package.Path(), {"a.txt"});
    WritePackageSettings("updatepath=" + package.Path() + "\r\nlog=" + logs.Path() +
                         "%COMPUTERNAME%.log\r\nverid=2\r\nfiles=options.ini;a.txt\r\ndirs=");
    const std::string settings = "[update]\r\nupdatepath=" + package.Path() + "\r\nverid=1\r\n";
    ASSERT_TRUE(WriteFileText(install / "options.ini", settings));
    ASSERT_TRUE(WriteFileText(secondInstall / "options.ini", settings));

    char savedName[MAX_COMPUTERNAME_LENGTH + 1] = "";
    GetEnvironmentVariableA("COMPUTERNAME", savedName, sizeof(savedName));
    const struct {
        const char* computer;
        const TempFolder& folder;
    } computers[] = {{"PC-ONE", install}, {"PC-TWO", secondInstall}};
    for (int start = 0; start < 2; ++start) {
        for (const auto& c : computers) {
            SetEnvironmentVariableA("COMPUTERNAME", c.computer);
            EXPECT_EQ(FinishLoader(StartProgram("\"" + (c.folder / "loader.exe") + "\" x",
                                                elsewhere.Path())),
                      0u);
        }
    }
    SetEnvironmentVariableA("COMPUTERNAME", savedName[0] != '\0' ? savedName : nullptr);

    EXPECT_EQ(Snapshot(logs.Path()).size(), 2u);
    for (const auto& c : computers) {
        SCOPED_TRACE(c.computer);
        // The second start had nothing to update and wrote nothing.
        const std::vector<std::string> blocks =
            LogBlocks(logs / (std::string(c.computer) + ".log"));
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_NE(blocks[0].find("launcher:    " + (c.folder / "loader.exe") + "\n"),
                  std::string::npos)
            << blocks[0];
        EXPECT_NE(blocks[0].find("version:     1 -> 2\n"), std::string::npos) << blocks[0];
        EXPECT_NE(blocks[0].find("outcome:     recorded 2\n"), std::string::npos) << blocks[0];
    }
}

// Without a "log" key nothing is written anywhere but the package's files.
TEST_F(WholeUpdate, WithoutALogKeyNoLogIsWritten) {
    MakeTree(package.Path(), {"a.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=");
    WriteInstalledSettings(package.Path(), "1");
    const Tree packageBefore = Snapshot(package.Path());
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "2");
    EXPECT_EQ(Installed(), (Tree{{"a.txt", "a.txt"}}));
    EXPECT_EQ(Snapshot(package.Path()), packageBefore);
    Tree current = Snapshot(elsewhere.Path());
    current.erase("probe record.txt");
    EXPECT_EQ(current, Tree{});
}

} // namespace
