/*
 * Calls StagePackage repeatedly on a background thread until told to stop. Start allocates a
 * Shared on the heap and hands it to Look, which waits out the interval before each pass. Stop
 * raises both the flag, which a pass can poll through CopyProgress, and the event that ends the
 * wait. The thread is given only Shared, not the CPrefetcher, so it can outlive its owner.
 */
#include "update/stage/Prefetcher.h"

#include "system/Handle.h"
#include "update/stage/PackageStage.h"

#include <windows.h>
#include <process.h>

#include <atomic>

namespace {

// Long enough for a cancelled copy to give up its current block.
constexpr DWORD kStopWaitMs = 500;

class StopFlag : public CopyProgress {
public:
    void FileStarted(const CString&, unsigned long long) override {}
    void FileCopied(unsigned long long) override {}
    void FileEnded() override {}
    bool Cancelled() const override { return stop.load(); }

    std::atomic<bool> stop{false};
};

} // namespace

struct CPrefetcher::Shared {
    CString launcherFolder;
    DWORD intervalMs = 0;
    CHandle stopEvent;
    CHandle thread;
    StopFlag flag;
};

namespace {

unsigned __stdcall Look(void* argument) {
    auto& shared = *static_cast<CPrefetcher::Shared*>(argument);
    // Where the system offers no background mode, the lowest priority alone.
    if (!SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN))
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    // The wait is both timer and exit: a timeout starts a look, while the signaled event, or a
    // failed wait, ends the thread.
    while (WaitForSingleObject(shared.stopEvent.Get(), shared.intervalMs) == WAIT_TIMEOUT)
        StagePackage(shared.launcherFolder, shared.flag);
    return 0;
}

} // namespace

CPrefetcher::CPrefetcher(const CString& launcherFolder, unsigned long intervalSeconds)
    : m_launcherFolder(launcherFolder), m_intervalMs(intervalSeconds * 1000) {}

CPrefetcher::~CPrefetcher() {
    Stop();
}

bool CPrefetcher::Start() {
    if (m_shared != nullptr || m_intervalMs == 0)
        return false;
    // Stays set even when a later step fails, so another Start returns false until Stop has freed
    // it.
    m_shared = new Shared;
    m_shared->launcherFolder = m_launcherFolder;
    m_shared->intervalMs = m_intervalMs;
    m_shared->stopEvent.Attach(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!m_shared->stopEvent.IsValid())
        return false;
    const uintptr_t thread = _beginthreadex(nullptr, 0, Look, m_shared, 0, nullptr);
    m_shared->thread.Attach(thread == 0 ? nullptr : reinterpret_cast<HANDLE>(thread));
    return m_shared->thread.IsValid();
}

void CPrefetcher::Stop() {
    if (m_shared == nullptr)
        return;
    if (m_shared->thread.IsValid()) {
        m_shared->flag.stop.store(true);
        SetEvent(m_shared->stopEvent.Get());
        // A thread still running keeps its state: the process ends next.
        if (WaitForSingleObject(m_shared->thread.Get(), kStopWaitMs) != WAIT_OBJECT_0) {
            // Let go without delete, because Look still uses the flag and the event through its
            // reference.
            m_shared = nullptr;
            return;
        }
    }
    delete m_shared;
    m_shared = nullptr;
}
