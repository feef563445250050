#include "tools/pack/publish/PublishLock.h"

#include "system/TickDeadline.h"

#include <windows.h>

const char kLockName[] = "loader-pack.lock";

bool PublishLock::Take(const CString& updateFolder, unsigned waitSeconds, unsigned long& error,
                       LockWaitNotice waiting) {
    const CString path = updateFolder + kLockName;
    const uint32_t start = GetTickCount();
    for (;;) {
        // Deleted when the handle closes, however the publish ends; a file
        // left by a power cut is not held, so it does not block.
        m_file.Attach(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (m_file.IsValid())
            return true;
        error = GetLastError();
        // Access is denied for a moment while the last holder's file is
        // being deleted; a folder that refuses writing refuses at once.
        const bool held =
            error == ERROR_SHARING_VIOLATION ||
            (error == ERROR_ACCESS_DENIED && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES);
        if (!held || TickDeadlinePassed(start, GetTickCount(), waitSeconds * 1000u))
            return false;
        if (waiting != nullptr) {
            waiting(path, waitSeconds);
            waiting = nullptr;
        }
        Sleep(200);
    }
}
