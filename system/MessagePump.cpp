#include "system/MessagePump.h"

#include "system/TickDeadline.h"

#include <process.h>

std::atomic<int32_t> g_bWaitingForProcess{0};

namespace {

const DWORD kSliceMs = 10;

uintptr_t BeginThread(void(__cdecl* entry)(void*), unsigned stackSize, void* argument) {
    return _beginthread(entry, stackSize, argument);
}

} // namespace

void PumpMessagesFor(DWORD ms) {
    MSG msg;
    const DWORD start = GetTickCount();
    if (TickDeadlinePassed(start, GetTickCount(), ms))
        return;
    for (;;) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(1);
        if (TickDeadlinePassed(start, GetTickCount(), ms))
            return;
    }
}

namespace {

// Entry of the waiting thread: blocks on the process handle, then clears the flag.
void __cdecl ProcessWaitThread(void* process) {
    WaitForSingleObject(static_cast<HANDLE>(process), INFINITE);
    g_bWaitingForProcess.store(0);
}

} // namespace

void WaitForProcessUsing(HANDLE process, ThreadStarter startThread) {
    // Set before the thread exists, so its clearing can never be overwritten.
    g_bWaitingForProcess.store(1);
    if (startThread(ProcessWaitThread, 0, process) == static_cast<uintptr_t>(-1)) {
        // No thread: poll the handle between slices instead. A handle that cannot
        // be waited on fails at once, so this never waits forever.
        while (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
            PumpMessagesFor(kSliceMs);
        g_bWaitingForProcess.store(0);
        return;
    }
    while (g_bWaitingForProcess.load() != 0)
        PumpMessagesFor(kSliceMs);
}

void PumpMessagesUntilSignaled(HANDLE object, void (*afterWake)(void* context), void* context) {
    MSG msg;
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_ALLINPUT);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        afterWake(context);
        // A handle that cannot be waited on ends the pump as well.
        if (woken != WAIT_OBJECT_0 + 1)
            return;
    }
}

void WaitForProcess(HANDLE process) {
    WaitForProcessUsing(process, BeginThread);
}
