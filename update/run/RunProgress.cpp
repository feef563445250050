/*
 * Carries copy progress from the copying thread to the box's thread. The copying thread stores
 * numbers in atomics and the name under a lock, then posts a wake-up; the box's thread calls View
 * for the current state, so a skipped wake-up loses no data.
 */
#include "update/run/RunProgress.h"

#include <windows.h>

namespace {

// Often enough for a smooth bar, seldom enough to cost nothing.
const DWORD kWakeEveryMs = 40;

} // namespace

RunProgress::RunProgress(unsigned long boxThread, const CString& launcherFolder)
    : m_boxThread(boxThread), m_launcherFolder(launcherFolder) {}

void RunProgress::SetTotal(unsigned long long total) {
    m_total.store(total);
    // Set after the total, so that a View which sees the flag also sees the number.
    m_totalKnown.store(true);
    Wake(true);
}

void RunProgress::FileStarted(const CString& destination, unsigned long long size) {
    const int folderLength = m_launcherFolder.GetLength();
    // Requires at least one character beyond the folder: "C:\app\bin\a.dll" under "C:\app\" shows
    // as "bin\a.dll".
    const bool inside = destination.GetLength() > folderLength &&
                        destination.Left(folderLength) == m_launcherFolder;
    {
        const std::lock_guard<std::mutex> lock(m_nameLock);
        m_fileName = inside ? destination.Mid(folderLength) : destination;
    }
    m_currentSize = size;
    m_current.store(0);
    Wake(false);
}

void RunProgress::FileCopied(unsigned long long bytes) {
    // bytes is the running count for this file, so it is stored, not added.
    m_current.store(bytes < m_currentSize ? bytes : m_currentSize);
    Wake(false);
}

void RunProgress::FileEnded() {
    // Adds the announced size even if fewer bytes were reported, so the bar still reaches the
    // total.
    m_ended.fetch_add(m_currentSize);
    m_current.store(0);
    m_currentSize = 0;
    Wake(false);
}

ProgressView RunProgress::View() const {
    ProgressView view;
    view.totalKnown = m_totalKnown.load();
    view.total = m_total.load();
    view.done = m_ended.load() + m_current.load();
    // Between the two updates in FileEnded a file counts in both numbers: 100 ended plus 40
    // current of a total of 100 shows as 100.
    if (view.done > view.total)
        view.done = view.total;
    const std::lock_guard<std::mutex> lock(m_nameLock);
    view.fileName = m_fileName;
    return view;
}

void RunProgress::Wake(bool always) {
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps to zero.
    if (!always && now - m_lastWake < kWakeEveryMs)
        return;
    m_lastWake = now;
    PostThreadMessageA(m_boxThread, WM_NULL, 0, 0);
}
