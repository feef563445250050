#pragma once
// How far an update run has come, shared between the thread that copies and
// the thread that shows the box: the copying thread tells it, the box's
// thread reads it whenever it wakes, and is woken when there is news.

#include "framework/CString.h"
#include "update/copy/CopyProgress.h"

#include <atomic>
#include <mutex>

struct ProgressView {
    bool totalKnown = false;
    unsigned long long done = 0;
    unsigned long long total = 0;
    CString fileName; // relative to the launcher's folder
};

class RunProgress : public CopyProgress {
public:
    // The box's thread, to be woken with a thread message, and the folder the
    // names are shown relative to.
    RunProgress(unsigned long boxThread, const CString& launcherFolder);

    // The bytes the run will copy, once the quick listing has counted them.
    void SetTotal(unsigned long long total);

    void FileStarted(const CString& destination, unsigned long long size) override;
    void FileCopied(unsigned long long bytes) override;
    void FileEnded() override;

    ProgressView View() const;

private:
    void Wake(bool always);

    unsigned long m_boxThread;
    CString m_launcherFolder;
    std::atomic<bool> m_totalKnown{false};
    std::atomic<unsigned long long> m_total{0};
    std::atomic<unsigned long long> m_ended{0};   // bytes of the files done with
    std::atomic<unsigned long long> m_current{0}; // bytes of the file being copied
    unsigned long long m_currentSize = 0;         // copying thread only
    mutable std::mutex m_nameLock;
    CString m_fileName;
    unsigned long m_lastWake = 0; // copying thread only
};
