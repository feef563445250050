// The disk actions' waits on a brief lock, and the two steps that take them:
// the copy into the temporary file and its move over the destination.
#include "update/copy/DiskActions.h"

#include "update/copy/DiskResults.h"
#include "update/copy/TempCopies.h"

#include <windows.h>

namespace {

constexpr unsigned long kCancelSliceMs = 50;

} // namespace

bool DiskActions::WaitOutLock(LockedStep step, unsigned long error, const CString& destination) {
    const DWORD attributes =
        step == LockedStep::Replace ? GetFileAttributesA(destination) : INVALID_FILE_ATTRIBUTES;
    const bool held = attributes != INVALID_FILE_ATTRIBUTES &&
                      !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    if (!IsBriefLock(step, error, held))
        return false;
    const unsigned long wait = m_backoff.NextWaitMs();
    if (wait == 0)
        return false;
    // In short slices, so that a cancelled copy stops waiting at once.
    for (unsigned long slept = 0; slept < wait; slept += kCancelSliceMs) {
        if (IsCancelled())
            return false;
        Sleep(wait - slept < kCancelSliceMs ? wait - slept : kCancelSliceMs);
    }
    return true;
}

// Fails rather than overwrites should the name be taken: by a copy a stopped
// run left, which then goes. The last error tells why it failed.
bool DiskActions::CopyToTemporary(const Source& source, const CString& temp) {
    bool copied = CopyTo(source, temp, true);
    if (!copied && IsTaken(GetLastError())) {
        RemoveTempCopy(temp);
        copied = CopyTo(source, temp, true);
    }
    while (!copied) {
        const DWORD error = GetLastError();
        RemoveTempCopy(temp);
        if (!WaitOutLock(LockedStep::Open, error, CString())) {
            SetLastError(error);
            return false;
        }
        copied = CopyTo(source, temp, true);
    }
    return true;
}

bool DiskActions::MoveOver(const CString& temp, const CString& destination) {
    for (;;) {
        if (MoveFileExA(temp, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if (!WaitOutLock(LockedStep::Replace, error, destination)) {
            SetLastError(error);
            return false;
        }
    }
}
