#include "system/WorkerThread.h"

#include <process.h>

CWorkerThread::~CWorkerThread() {
    if (m_thread.IsValid())
        WaitForSingleObject(m_thread.Get(), INFINITE);
}

bool CWorkerThread::Start(Entry entry, void* argument) {
    m_entry = entry;
    m_argument = argument;
    // The C runtime's own start, so that the job may use all of it.
    const uintptr_t thread = _beginthreadex(nullptr, 0, Run, this, 0, nullptr);
    m_thread.Attach(thread == 0 ? nullptr : reinterpret_cast<HANDLE>(thread));
    return m_thread.IsValid();
}

unsigned __stdcall CWorkerThread::Run(void* self) {
    const auto* worker = static_cast<const CWorkerThread*>(self);
    worker->m_entry(worker->m_argument);
    return 0;
}
