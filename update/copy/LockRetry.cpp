/*
 * Tells refusals worth retrying from final ones and deals out growing waits until a backoff
 * object's patience is used up.
 */
#include "update/copy/LockRetry.h"

namespace {

// The platform's codes, fixed by its ABI.
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kSharingViolation = 32;
constexpr unsigned long kLockViolation = 33;
constexpr unsigned long kLongestWaitMs = 500;

} // namespace

bool IsBriefLock(LockedStep step, unsigned long error, bool fileHeld) {
    if (error == kSharingViolation || error == kLockViolation)
        return true;
    return step != LockedStep::Open && error == kAccessDenied && fileHeld;
}

unsigned long LockBackoff::NextWaitMs() {
    if (m_waited >= kLockPatienceMs)
        return 0;
    unsigned long wait = m_next;
    // Waits run 50, 100, 200, 400, then 500 four times, 2750 ms in all; the ninth is cut to the
    // remaining 250 and the next call returns 0.
    if (wait > kLockPatienceMs - m_waited)
        wait = kLockPatienceMs - m_waited;
    m_waited += wait;
    m_next = m_next * 2 > kLongestWaitMs ? kLongestWaitMs : m_next * 2;
    ++m_retries;
    return wait;
}
