/*
 * Checks that pumping for a time, or until a process ends, keeps dispatching window messages,
 * swallows a quit message and leaves the waiting flag at 0. Messages are posted to a window whose
 * procedure counts them in a global, and the probe program serves as the process that runs for a
 * set time. The waits are tried both with the real thread starter and with one that fails. Window
 * and pump must share a thread, as posted messages go to the queue of the window's thread.
 */
#include "system/MessagePump.h"

#include "tests/wine/TestFolders.h"
#include "tests/wine/TestProcesses.h"

#include <gtest/gtest.h>

namespace {

int g_dispatched = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP)
        ++g_dispatched;
    return DefWindowProcA(window, message, wParam, lParam);
}

// A message-only window whose procedure counts WM_APP messages.
class CountingWindow {
public:
    // The class stays registered after the first window, so later registrations fail and the
    // window is made from the existing class. The counter starts again at zero for each window.
    CountingWindow() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = CountingProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "LoaderPumpTest";
        RegisterClassA(&windowClass);
        m_window = CreateWindowExA(0, "LoaderPumpTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   windowClass.hInstance, nullptr);
        g_dispatched = 0;
    }
    ~CountingWindow() { DestroyWindow(m_window); }
    HWND Handle() const { return m_window; }

private:
    HWND m_window;
};

// Takes the quit message out of the queue as well, so a second call would not see the same one.
bool QuitMessageQueued() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// Starts the probe program, told to live for sleepMs.
HANDLE StartProbe(DWORD sleepMs) {
    // Removed so that the probe does not inherit a record path. The sleep time is cleared once the
    // process has been created with its own copy.
    SetEnvironmentVariableA("LOADER_PROBE_RECORD", nullptr);
    SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", std::to_string(sleepMs).c_str());
    HANDLE process = StartProgram("\"" + BuildFolder() + "probe.exe\"");
    SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", nullptr);
    return process;
}

bool Ended(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// Mimics _beginthread, which returns -1 when it cannot start a thread.
uintptr_t FailingThreadStart(void(__cdecl*)(void*), unsigned, void*) {
    return static_cast<uintptr_t>(-1);
}

TEST(PumpMessagesFor, RunsForMoreThanItsDurationAndDispatchesPostedMessages) {
    CountingWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    for (int i = 0; i < 3; ++i)
        PostMessageA(window.Handle(), WM_APP, 0, 0);

    // The difference of unsigned ticks stays right even if the counter wraps around in between.
    const DWORD start = GetTickCount();
    PumpMessagesFor(250);
    EXPECT_GT(GetTickCount() - start, 250u);
    EXPECT_EQ(g_dispatched, 3);
}

TEST(PumpMessagesFor, SwallowsAQuitMessageAndGoesOn) {
    CountingWindow window;
    // Posted before the pump runs, so a loop that stopped at WM_QUIT would return long before the
    // 100 ms are over.
    PostQuitMessage(0);
    PostMessageA(window.Handle(), WM_APP, 0, 0);
    const DWORD start = GetTickCount();
    PumpMessagesFor(100);
    EXPECT_GT(GetTickCount() - start, 100u);
    EXPECT_FALSE(QuitMessageQueued());
    EXPECT_EQ(g_dispatched, 1);
}

TEST(WaitForProcess, ReturnsSoonForAProcessThatHasAlreadyEnded) {
    HANDLE process = StartProbe(0);
    ASSERT_NE(process, nullptr);
    // Makes sure the process is gone before the call, so that the wait begins with a handle that
    // is already signalled.
    ASSERT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);

    const DWORD start = GetTickCount();
    WaitForProcess(process);
    // About one slice; the bound only tells "returned" from "hung".
    EXPECT_LT(GetTickCount() - start, 2000u);
    EXPECT_EQ(g_bWaitingForProcess.load(), 0);
    CloseHandle(process);
}

// With its waiting thread, and without one when no thread can be started.
TEST(WaitForProcess, PumpsAndSwallowsAQuitMessageUntilTheProcessEnds) {
    const struct {
        const char* label;
        ThreadStarter startThread; // nullptr: the real one
    } cases[] = {{"waiting thread", nullptr}, {"no thread", FailingThreadStart}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CountingWindow window;
        HANDLE process = StartProbe(600);
        ASSERT_NE(process, nullptr);
        PostQuitMessage(0);
        PostMessageA(window.Handle(), WM_APP, 0, 0);

        if (c.startThread == nullptr)
            WaitForProcess(process);
        else
            WaitForProcessUsing(process, c.startThread);
        // Looked at without waiting, so it holds only if the call came back after the end of the
        // process and not before.
        EXPECT_TRUE(Ended(process));
        EXPECT_FALSE(QuitMessageQueued());
        EXPECT_EQ(g_dispatched, 1);
        EXPECT_EQ(g_bWaitingForProcess.load(), 0);
        CloseHandle(process);
    }
}

TEST(WaitForProcess, AHandleThatCannotBeWaitedOnEndsTheWait) {
    HANDLE notAProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7FFC));
    // A wait that fails must count as the end of waiting on both paths; a loop that only looked
    // for a signalled handle would never return.
    WaitForProcess(notAProcess);
    EXPECT_EQ(g_bWaitingForProcess.load(), 0);
    WaitForProcessUsing(notAProcess, FailingThreadStart);
    EXPECT_EQ(g_bWaitingForProcess.load(), 0);
}

} // namespace
