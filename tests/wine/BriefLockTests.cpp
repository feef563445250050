// Brief locks: a file that another program holds for a moment (a scanner
// looking at what just arrived) delays its copy instead of failing the run;
// one held for longer fails it as before.
#include "settings/InstalledSettings.h"
#include "tests/wine/PackFixture.h"
#include "update/copy/LockRetry.h"
#include "update/run/UpdateCheck.h"

#include <cstdlib>
#include <map>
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

// How long a hold lasts once the launcher is seen at the step it holds up:
// half of the step's patience, so that a launcher which reaches the step late
// still meets the hold and one that tries at once still outlasts it.
constexpr DWORD kHoldPastTheStepMs = kLockPatienceMs / 2;
static_assert(kHoldPastTheStepMs >= 1000, "the hold leaves the launcher a second to reach it");

bool Ended(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// The program an update just replaced, held by a scanner as the launcher
// starts it: the start waits that out. The hold begins before the launcher
// starts and lasts until well after its run ended (the log is written just
// before the program's start), and ends well within the start's patience.
TEST_F(BriefLock, AProgramHeldForAMomentStillStarts) {
    MakeTree(package.Path(), {"a.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=");
    ASSERT_TRUE(WriteFileText(install / "options.ini", "[update]\r\nupdatepath=" + package.Path() +
                                                           "\r\nverid=1\r\nlog=update.log\r\n"));
    HANDLE held = CreateFileA((install / "_prog.exe").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << "the program could not be held";
    DeleteFileA(record.c_str());
    const HANDLE loader = StartLoader("held");
    ASSERT_NE(loader, nullptr);
    const bool ranUpdate =
        AwaitThat([&] { return FileExists(install / "update.log") || Ended(loader); });
    Sleep(kHoldPastTheStepMs);
    EXPECT_FALSE(FileExists(record)) << "the program started while it was held";
    CloseHandle(held);
    EXPECT_EQ(FinishLoader(loader), 0u);
    EXPECT_TRUE(ranUpdate) << "the launcher wrote no log";
    EXPECT_EQ(InstalledVersionId(), "2") << LogText();
    EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " held");
}

// A launcher that waited out a lock says so in the status record it leaves
// for the publisher. The destination is held from before the start until well
// after the launcher's copy of it waits beside it to replace it.
TEST_F(BriefLock, TheStatusRecordCountsTheRetries) {
    TempFolder records{"loader status"};
    MakeTree(package.Path(), {"app.dll"});
    WritePackageSettings("verid=2\r\nfiles=app.dll\r\ndirs=");
    ASSERT_TRUE(WriteFileText(install / "options.ini",
                              "[update]\r\nupdatepath=" + package.Path() +
                                  "\r\nverid=1\r\nlog=update.log\r\nstatus=" + records / "pc.ini" +
                                  "\r\n"));
    ASSERT_TRUE(WriteFileText(install / "app.dll", "old app.dll"));
    HANDLE held = CreateFileA((install / "app.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const HANDLE loader = StartLoader("held");
    ASSERT_NE(loader, nullptr);
    const bool copied =
        AwaitThat([&] { return AnyNamed(install / "~ldr????.tmp") || Ended(loader); });
    Sleep(kHoldPastTheStepMs);
    EXPECT_EQ(ReadFileText(install / "app.dll"), "old app.dll") << "a held file was replaced";
    CloseHandle(held);
    EXPECT_EQ(FinishLoader(loader), 0u);
    EXPECT_TRUE(copied) << "no copy was seen waiting beside app.dll";

    std::map<std::string, std::string> status = ReadRecord(records / "pc.ini");
    EXPECT_EQ(status["outcome"], "updated") << LogText();
    EXPECT_EQ(status["installed"], "2");
    EXPECT_GT(std::atoi(status["retries"].c_str()), 0) << "retries=" << status["retries"] << "\n"
                                                       << LogText();
    EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll");
}

} // namespace
