#pragma once
// Brief locks: a scanner or an indexer opens a new or replaced file for a
// moment, and the system then refuses to open or replace it. A copy step
// refused so waits it out with backoff, from 50 ms doubling to 500 ms, for
// at most 3 seconds per file, before the refusal counts as a failure.

// Whether a step refused with the system's error may succeed a moment later.
// Replacing or removing a file that another program holds open (or runs) is
// refused as access denied; that counts only for a file that exists and is
// not read-only (a read-only file or a folder that forbids it stays refused).
enum class LockedStep {
    Open,    // opening the source, or creating the temporary copy
    Replace, // moving the copy over the destination
    Remove,  // removing a file a run or a replaced launcher left
};
bool IsBriefLock(LockedStep step, unsigned long error, bool fileHeld);

// The waits of one file's retries.
class LockBackoff {
public:
    // Milliseconds to wait before the next try; 0 once the file's patience is
    // spent.
    unsigned long NextWaitMs();
    // Tries made after the first.
    int Retries() const { return m_retries; }

private:
    unsigned long m_waited = 0;
    unsigned long m_next = 50;
    int m_retries = 0;
};

constexpr unsigned long kLockPatienceMs = 3000;
