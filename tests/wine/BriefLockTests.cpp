// Brief locks: a file that another program holds for a moment (a scanner
// looking at what just arrived) delays its copy instead of failing the run;
// one held for longer fails it as before.
#include "settings/InstalledSettings.h"
#include "tests/wine/PackFixture.h"
#include "update/run/UpdateCheck.h"

#include <string>

namespace {

// What the first copy's hook holds, and for how long.
std::string g_heldPath;
DWORD g_heldShare = 0;
DWORD g_holdMs = 0;
HANDLE g_holder = nullptr;

DWORD WINAPI ReleaseLater(void* file) {
    Sleep(g_holdMs);
    CloseHandle(static_cast<HANDLE>(file));
    return 0;
}

// Holds the file as a scanner would, on the first copy only, and lets go of
// it after the hold time on a thread of its own.
void HoldOnFirstCopy(const CString&) {
    if (g_heldPath.empty())
        return;
    const HANDLE file = CreateFileA(g_heldPath.c_str(), GENERIC_READ, g_heldShare, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    g_heldPath.clear();
    if (file == INVALID_HANDLE_VALUE)
        return;
    g_holder = CreateThread(nullptr, 0, ReleaseLater, file, 0, nullptr);
}

class BriefLock : public PackFixture {
protected:
    std::string LogText() const { return ReadFileText(install / "update.log"); }

    TempFolder keys{"loader keys"};
    TempFolder release{"loader release"};
};

TEST_F(BriefLock, AFileHeldForAMomentArrivesInTheSameRun) {
    const PackRun key = Pack("keygen " + Quoted(keys / "publisher.key"));
    ASSERT_EQ(key.exitCode, 0u) << key.output;
    const std::string publicKey = key.output.substr(0, key.output.find_first_of("\r\n"));
    const struct {
        const char* name;
        bool destination; // else the source
        DWORD share;
        DWORD holdMs;
        bool sign;
        const char* recorded;
    } cases[] = {
        {"a destination held half a second", true, FILE_SHARE_READ, 500, false, "2"},
        {"a source held half a second", false, 0, 500, false, "2"},
        {"a signed destination held half a second", true, FILE_SHARE_READ, 500, true, "2"},
        {"a signed source held half a second", false, 0, 500, true, "2"},
        {"a destination held ten seconds", true, FILE_SHARE_READ, 10000, false, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        RemoveTree(release.Path());
        CreateDirectoryA(release.Path().c_str(), nullptr);
        MakeTree(release.Path(), {"app.dll"});
        const PackRun published =
            Pack("publish " + Quoted(release.Path()) + " " + Quoted(package.Path()) + " --verid 2" +
                 (c.sign ? " --key " + Quoted(keys / "publisher.key") : ""));
        ASSERT_EQ(published.exitCode, 0u) << published.output;
        ASSERT_TRUE(WriteFileText(install / "options.ini",
                                  "[update]\r\nupdatepath=" + package.Path() +
                                      "\r\nverid=1\r\nlog=update.log\r\n" +
                                      (c.sign ? "publickey=" + publicKey + "\r\n" : "")));
        ASSERT_TRUE(WriteFileText(install / "app.dll", "old app.dll"));
        DeleteFileA((install / "update.log").c_str());

        g_heldPath = c.destination ? install / "app.dll" : package / "2\\app.dll";
        g_heldShare = c.share;
        g_holdMs = c.holdMs;
        const UpdateCheckResult result = RunUpdateCheck(
            install.Path().c_str(), ReadInstalledSettings((install / "options.ini").c_str()),
            HoldOnFirstCopy);
        EXPECT_TRUE(g_heldPath.empty()) << "nothing was held";
        EXPECT_EQ(InstalledVersionId(), c.recorded) << LogText();
        EXPECT_GT(result.retries, 0) << LogText();
        const std::string log = LogText();
        EXPECT_NE(log.find("past locks"), std::string::npos) << log;
        if (std::string(c.recorded) == "2") {
            EXPECT_EQ(result.outcome, StatusOutcome::Updated);
            EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll");
        } else {
            // Patience ends after about three seconds; the file is still held.
            EXPECT_EQ(result.outcome, StatusOutcome::Pending);
            EXPECT_EQ(ReadFileText(install / "app.dll"), "old app.dll");
            EXPECT_NE(log.find("outcome:     left for the next start"), std::string::npos) << log;
        }
        if (g_holder != nullptr) {
            WaitForSingleObject(g_holder, INFINITE);
            CloseHandle(g_holder);
        }
        g_holder = nullptr;
    }
}

} // namespace

namespace {

// The program an update just replaced, held by a scanner as the launcher
// starts it: the start waits that out.
TEST_F(BriefLock, AProgramHeldForAMomentStillStarts) {
    WriteInstalledSettings(package.Path(), "1");
    WritePackageSettings("verid=1\r\nfiles=\r\ndirs=");
    g_heldPath = install / "_prog.exe";
    g_heldShare = 0;
    g_holdMs = 500;
    HoldOnFirstCopy(CString());
    ASSERT_NE(g_holder, nullptr) << "the program could not be held";
    DeleteFileA(record.c_str());
    EXPECT_EQ(RunLoader("held"), 0u);
    EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " held");
    WaitForSingleObject(g_holder, INFINITE);
    CloseHandle(g_holder);
    g_holder = nullptr;
}

} // namespace
