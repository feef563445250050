#pragma once
// A second thread for one job, whose handle the main thread can wait on.

#include "system/Handle.h"

class CWorkerThread {
public:
    using Entry = void (*)(void* argument);

    CWorkerThread() = default;
    // Waits for a thread that still runs: its job refers to its caller's data.
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Runs entry(argument) on a new thread; false when none could be started.
    bool Start(Entry entry, void* argument);
    // Signalled once the thread has ended.
    HANDLE Handle() const { return m_thread.Get(); }

private:
    static unsigned __stdcall Run(void* self);

    CHandle m_thread;
    Entry m_entry = nullptr;
    void* m_argument = nullptr;
};
