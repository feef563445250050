#pragma once
// Version flags of the running Windows and how a system matches them.

enum : int {
    OSVER_NT6 = 0x20, // NT platform, major exactly 6 (the manifest caps newer systems at 6.2)
};

// Platform ids as the version record reports them.
enum : unsigned long { kPlatformNt = 2 };

// True when any flag set in flags matches; other bits are ignored.
bool MatchesWindowsVersion(int flags, unsigned long platformId, unsigned long major);
