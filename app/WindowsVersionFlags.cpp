/*
 * Compares the given values alone: major 10 fails even with OSVER_NT6.
 */
#include "app/WindowsVersionFlags.h"

bool MatchesWindowsVersion(int flags, unsigned long platformId, unsigned long major) {
    return (flags & OSVER_NT6) && platformId == kPlatformNt && major == 6;
}
