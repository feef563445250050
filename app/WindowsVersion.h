#pragma once
// Which Windows the launcher runs on, as a test of version flags.

enum : int {
    OSVER_NT4 = 0x01,     // NT platform, major 4
    OSVER_WIN95 = 0x02,   // 9x platform, minor 0
    OSVER_WIN98ME = 0x04, // 9x platform, minor not 0
    OSVER_WIN2000 = 0x08, // NT 5.0
    OSVER_WINXP = 0x10,   // NT 5.1 (5.2 matches no flag)
    OSVER_NT6 = 0x20,     // NT platform, major exactly 6 (the manifest caps newer systems at 6.2)
};

// Platform ids as the version record reports them.
enum : unsigned long { kPlatformWin9x = 1, kPlatformNt = 2 };

// True when any flag set in flags matches; other bits are ignored.
bool MatchesWindowsVersion(int flags, unsigned long platformId, unsigned long major,
                           unsigned long minor);

#ifdef _WIN32
#include <windows.h>
// Queries the running system; a failed query matches nothing.
BOOL IsWindowsVersion(int flags);
#endif
