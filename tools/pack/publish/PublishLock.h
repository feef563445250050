#pragma once
// One publish at a time per update folder: a lock file there, held open
// without sharing for the whole publish.

#include "framework/CString.h"
#include "system/Handle.h"

// The lock file's name in the update folder.
extern const char kLockName[];

// Told once, as the wait for a lock that another publish holds begins.
using LockWaitNotice = void (*)(const CString& lockPath, unsigned waitSeconds);

class PublishLock {
public:
    // Takes the lock of updateFolder (which ends in a backslash), waiting up
    // to waitSeconds while another publish holds it. False when it was not
    // taken; error then holds the system's error code.
    bool Take(const CString& updateFolder, unsigned waitSeconds, unsigned long& error,
              LockWaitNotice waiting = nullptr);

private:
    CHandle m_file;
};
