#pragma once
// Servicing the main thread's message queue: for a fixed time, and while
// waiting for a started process to end.

#include <windows.h>

#include <atomic>
#include <cstdint>

// 1 while a wait is in progress; the waiting thread clears it. The only state
// shared between threads, so it is atomic and nothing locks.
extern std::atomic<int32_t> g_bWaitingForProcess;

// Removes and dispatches the thread's messages (a quit message included, which
// does not end the pump) until more than ms milliseconds have passed.
void PumpMessagesFor(DWORD ms);

// Returns once the process has ended, pumping in 10 ms slices meanwhile.
void WaitForProcess(HANDLE process);

// Removes and dispatches the thread's messages as they arrive, sleeping in
// between, until object is signalled; afterWake(context) runs after every
// wake-up, once the messages that arrived are dispatched.
void PumpMessagesUntilSignaled(HANDLE object, void (*afterWake)(void* context), void* context);

// Starts a thread like _beginthread; returns (uintptr_t)-1 on failure.
using ThreadStarter = uintptr_t (*)(void(__cdecl*)(void*), unsigned, void*);

// WaitForProcess with the thread start made replaceable, so the path taken when
// no thread can be started is testable.
void WaitForProcessUsing(HANDLE process, ThreadStarter startThread);
