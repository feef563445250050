/*
 * Tests the requested flags against platform, major and minor: one match is enough, and flags of 0
 * match nothing.
 */
#include "app/WindowsVersion.h"

bool MatchesWindowsVersion(int flags, unsigned long platformId, unsigned long major,
                           unsigned long minor) {
    const bool nt = platformId == kPlatformNt;
    const bool win9x = platformId == kPlatformWin9x;
    // On the 9x platform minor alone decides: 4.0 matches OSVER_WIN95, 4.10 OSVER_WIN98ME.
    return ((flags & OSVER_NT4) && nt && major == 4) ||
           ((flags & OSVER_WIN95) && win9x && minor == 0) ||
           ((flags & OSVER_WIN98ME) && win9x && minor != 0) ||
           ((flags & OSVER_WIN2000) && nt && major == 5 && minor == 0) ||
           ((flags & OSVER_WINXP) && nt && major == 5 && minor == 1) ||
           ((flags & OSVER_NT6) && nt && major == 6);
}
