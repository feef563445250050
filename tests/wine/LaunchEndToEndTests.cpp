// The built loader.exe in a temporary install folder whose path has blanks,
// with the probe program as "_prog.exe".
#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class LaunchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        Install(install.Path());
        record = elsewhere / "probe record.txt";
        SetEnvironmentVariableA("LOADER_PROBE_RECORD", record.c_str());
    }

    void TearDown() override {
        for (const char* name :
             {"LOADER_PROBE_RECORD", "LOADER_PROBE_SLEEP_MS", "LOADER_PROBE_EXIT_CODE"})
            SetEnvironmentVariableA(name, nullptr);
    }

    static void Install(const std::string& folder) {
        ASSERT_TRUE(CopyFileA((BuildFolder() + "loader.exe").c_str(),
                              (folder + "loader.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA((BuildFolder() + "probe.exe").c_str(), (folder + "_prog.exe").c_str(),
                              FALSE));
    }

    static void TellProbe(DWORD sleepMs, int exitCode) {
        SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", std::to_string(sleepMs).c_str());
        SetEnvironmentVariableA("LOADER_PROBE_EXIT_CODE", std::to_string(exitCode).c_str());
    }

    // Starts folder\loader.exe with the given argument text, in another current folder.
    HANDLE StartLoader(const std::string& arguments, WORD show = SW_SHOWNORMAL,
                       const std::string& folder = std::string()) {
        const std::string exe = (folder.empty() ? install.Path() : folder) + "loader.exe";
        std::string commandLine = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = show;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                            elsewhere.Path().c_str(), &startup, &process))
            return nullptr;
        CloseHandle(process.hThread);
        return process.hProcess;
    }

    // The launcher's exit code once it has ended (killed after 60 s if it hangs).
    static DWORD FinishLoader(HANDLE loader) { return FinishProcess(loader, 60000); }

    DWORD RunLoader(const std::string& arguments, WORD show = SW_SHOWNORMAL) {
        HANDLE loader = StartLoader(arguments, show);
        return loader ? FinishLoader(loader) : kNoExitCode;
    }

    std::map<std::string, std::string> Record() const { return ReadRecord(record); }

    bool AwaitRecord(const std::string& key, DWORD timeoutMs = 20000) const {
        for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
            if (Record().count(key))
                return true;
            Sleep(20);
        }
        return false;
    }

    std::string QuotedProgram() const { return "\"" + install.Path() + "_prog.exe\""; }
    std::string CurrentFolder() const {
        return elsewhere.Path().substr(0, elsewhere.Path().size() - 1);
    }

    TempFolder install{"loader install"};
    TempFolder elsewhere{"loader current"};
    std::string record;
};

TEST_F(LaunchEndToEnd, DirectStartPassesTheArgumentTextByteForByte) {
    const char* cases[] = {
        "a",
        "\"quoted arg\" x",
        "tab\there\t",
        "trailing blanks  ",
        "_run_as_admin",
        "one \"two three\" \"\" \\\"x\\\"",
    };
    TellProbe(0, 7);
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        DeleteFileA(record.c_str());
        // Started minimized, as from a shortcut: the main program still starts normal.
        EXPECT_EQ(RunLoader(arguments, SW_SHOWMINNOACTIVE), 0u);
        auto values = Record();
        EXPECT_EQ(values["commandline"], QuotedProgram() + " " + arguments);
        EXPECT_EQ(values["currentdir"], CurrentFolder());
        EXPECT_TRUE(std::stoul(values["startflags"]) & STARTF_USESHOWWINDOW);
        EXPECT_EQ(values["showwindow"], std::to_string(SW_SHOWNORMAL));
        EXPECT_EQ(values["ended"], "7");
    }
}

TEST_F(LaunchEndToEnd, DirectStartWaitsAtIdlePriorityUntilTheProgramEnds) {
    TellProbe(1500, 7);
    HANDLE loader = StartLoader("wait for me");
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(AwaitRecord("started"));

    DWORD priority = 0;
    for (int i = 0; i < 100 && priority != IDLE_PRIORITY_CLASS; ++i, Sleep(20))
        priority = GetPriorityClass(loader);
    EXPECT_EQ(priority, static_cast<DWORD>(IDLE_PRIORITY_CLASS));
    EXPECT_EQ(WaitForSingleObject(loader, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the launcher ended while the main program ran";

    EXPECT_EQ(FinishLoader(loader), 0u);
    auto values = Record();
    EXPECT_EQ(values["ended"], "7") << "the launcher ended before the main program";
    EXPECT_EQ(values["parentpriority"], std::to_string(IDLE_PRIORITY_CLASS));
}

TEST_F(LaunchEndToEnd, EmptyTextOrTheTokenStartThroughTheShellWithoutWaiting) {
    const struct {
        const char* arguments;
        const char* parameters; // what the program receives after its quoted name
    } cases[] = {
        {"", ""},
        {"_RUN_AS_ADMIN", ""},
        {"one _RUN_AS_ADMIN two", " one  two"},
        {"x_RUN_AS_ADMINy _RUN_AS_ADMIN", " xy "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        DeleteFileA(record.c_str());
        TellProbe(1500, 7);
        EXPECT_EQ(RunLoader(c.arguments, SW_SHOWMAXIMIZED), 0u);
        EXPECT_EQ(Record().count("ended"), 0u) << "the launcher waited for a shell start";

        ASSERT_TRUE(AwaitRecord("ended"));
        auto values = Record();
        EXPECT_EQ(values["commandline"], QuotedProgram() + c.parameters);
        EXPECT_EQ(values["showwindow"], std::to_string(SW_SHOWNORMAL));
        EXPECT_NE(values["parentpriority"], std::to_string(IDLE_PRIORITY_CLASS));
    }
}

TEST_F(LaunchEndToEnd, MissingMainProgramEndsSilentlyWithExitCodeZero) {
    ASSERT_TRUE(DeleteFileA((install / "_prog.exe").c_str()));
    EXPECT_EQ(RunLoader("some arguments"), 0u);
    EXPECT_FALSE(FileExists(record));
}

} // namespace
