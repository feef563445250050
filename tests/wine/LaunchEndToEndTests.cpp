// The built loader.exe in a temporary install folder whose path has blanks,
// with the probe program as "_prog.exe".
#include "tests/wine/UpdateFixture.h"

namespace {

// Each test sets how the probe should behave through environment variables, runs the loader, and
// then judges it only by its exit code, its priority and the key-value record the probe leaves
// behind.
class LaunchEndToEnd : public UpdateFixture {
protected:
    // The variables belong to the test process and would outlive the test, so a probe started by a
    // later test could inherit a sleep or an exit code meant for this one.
    void TearDown() override {
        SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", nullptr);
        SetEnvironmentVariableA("LOADER_PROBE_EXIT_CODE", nullptr);
        UpdateFixture::TearDown();
    }

    // Must be called before the loader starts, since a process gets its environment when it is
    // created and later changes here do not reach it.
    static void TellProbe(DWORD sleepMs, int exitCode) {
        SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", std::to_string(sleepMs).c_str());
        SetEnvironmentVariableA("LOADER_PROBE_EXIT_CODE", std::to_string(exitCode).c_str());
    }

    std::map<std::string, std::string> Record() const { return ProbeRecord(); }

    // Rereads the record every 20 ms until the key turns up, whatever its value. Only the sleeps
    // are counted, not the reading, so 20000 means 1000 looks and the real wait can be somewhat
    // longer.
    bool AwaitRecord(const std::string& key, DWORD timeoutMs = 20000) const {
        for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
            if (Record().count(key))
                return true;
            Sleep(20);
        }
        return false;
    }

    std::string CurrentFolder() const {
        return elsewhere.Path().substr(0, elsewhere.Path().size() - 1);
    }
};

TEST_F(LaunchEndToEnd, DirectStartPassesTheArgumentTextByteForByte) {
    // Parsing the text and quoting it again would change tabs, trailing blanks, empty quotes or
    // escaped quotes. The lower-case token must pass through as plain text, because only the
    // upper-case spelling is special.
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
        // Without this, values left by the previous case could satisfy the checks of this one.
        DeleteFileA(record.c_str());
        // Started minimized, as from a shortcut: the main program still starts normal.
        EXPECT_EQ(RunLoader(arguments, SW_SHOWMINNOACTIVE), 0u);
        auto values = Record();
        EXPECT_EQ(values["commandline"], QuotedProgram() + " " + arguments);
        EXPECT_EQ(values["currentdir"], CurrentFolder());
        // The show value in the startup data counts only when this flag is set, so the flag is
        // checked before the value.
        EXPECT_TRUE(std::stoul(values["startflags"]) & STARTF_USESHOWWINDOW);
        EXPECT_EQ(values["showwindow"], std::to_string(SW_SHOWNORMAL));
        EXPECT_EQ(values["priority"], std::to_string(NORMAL_PRIORITY_CLASS));
        // Read without any waiting after RunLoader returned, so it also shows that the loader
        // waited. The loader itself ended with 0, so the program's 7 is not passed on.
        EXPECT_EQ(values["ended"], "7");
    }
}

TEST_F(LaunchEndToEnd, DirectStartWaitsAtIdlePriorityUntilTheProgramEnds) {
    TellProbe(1500, 7);
    HANDLE loader = StartLoader("wait for me");
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(AwaitRecord("started"));

    DWORD priority = 0;
    // The record and the launcher's change of priority are not synchronised, so the class is
    // polled, for about two seconds at most.
    for (int i = 0; i < 100 && priority != IDLE_PRIORITY_CLASS; ++i, Sleep(20))
        priority = GetPriorityClass(loader);
    EXPECT_EQ(priority, static_cast<DWORD>(IDLE_PRIORITY_CLASS));
    EXPECT_EQ(WaitForSingleObject(loader, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the launcher ended while the main program ran";

    EXPECT_EQ(FinishLoader(loader), 0u);
    auto values = Record();
    EXPECT_EQ(values["ended"], "7") << "the launcher ended before the main program";
    EXPECT_EQ(values["parentpriority"], std::to_string(IDLE_PRIORITY_CLASS));
    EXPECT_EQ(values["priority"], std::to_string(NORMAL_PRIORITY_CLASS))
        << "the main program runs at the launcher's idle priority";
}

TEST_F(LaunchEndToEnd, EmptyTextOrTheTokenStartThroughTheShellWithoutWaiting) {
    // The token is cut out wherever it stands, even inside a word, and the blanks around it stay:
    // "one _RUN_AS_ADMIN two" becomes "one  two" with two blanks. One blank separates the result
    // from the quoted name, but only if something is left, so the first two cases add nothing.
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
        // The 1500 ms keep the probe alive after the launcher has ended, which gives the check for
        // a missing "ended" its meaning.
        TellProbe(1500, 7);
        HANDLE loader = StartLoader(c.arguments, SW_SHOWMAXIMIZED);
        ASSERT_NE(loader, nullptr);
        // The launcher idles only while it waits, and a shell start has no
        // wait: its class, seen through this test's own handle to it, stays
        // normal while it runs and as it ended.
        DWORD lowest = NORMAL_PRIORITY_CLASS;
        bool ended = false;
        // Each look waits up to 1 ms for the end and then reads the class, so a drop to idle is
        // remembered in "lowest" even if it is brief. The limit on looks keeps a hanging launcher
        // from blocking the test forever.
        for (int looks = 0; !ended && looks < 60000; ++looks) {
            ended = WaitForSingleObject(loader, 1) != WAIT_TIMEOUT;
            if (GetPriorityClass(loader) == IDLE_PRIORITY_CLASS)
                lowest = IDLE_PRIORITY_CLASS;
        }
        EXPECT_EQ(lowest, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
        EXPECT_EQ(FinishLoader(loader), 0u);
        EXPECT_EQ(Record().count("ended"), 0u) << "the launcher waited for a shell start";

        // Waits for the end, not just the start, so that the record is complete and this probe no
        // longer writes to it when the next case deletes it.
        ASSERT_TRUE(AwaitRecord("ended"));
        auto values = Record();
        EXPECT_EQ(values["commandline"], QuotedProgram() + c.parameters);
        EXPECT_EQ(values["showwindow"], std::to_string(SW_SHOWNORMAL));
        EXPECT_EQ(values["priority"], std::to_string(NORMAL_PRIORITY_CLASS));
    }
}

TEST_F(LaunchEndToEnd, MissingMainProgramEndsSilentlyWithExitCodeZero) {
    ASSERT_TRUE(DeleteFileA((install / "_prog.exe").c_str()));
    EXPECT_EQ(RunLoader("some arguments"), 0u);
    EXPECT_FALSE(FileExists(record));
}

} // namespace
