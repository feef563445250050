/*
 * Checks the form of MatchesWindowsVersion that also takes the minor version. The first test
 * crosses a table of systems with six flags, so a system must match its own flag and refuse the
 * other five; the second passes combined flags and stray bits.
 */
#include "app/WindowsVersion.h"

#include <gtest/gtest.h>

namespace {

struct System {
    const char* name;
    unsigned long platform, major, minor;
    // Zero means that none of the six may match: Server 2003 is NT 5.2 and must not pass for XP,
    // which is 5.1.
    int matches; // the flags that hold
};

TEST(MatchesWindowsVersion, EachNamedSystemMatchesItsOwnFlagOnly) {
    const System systems[] = {
        {"Windows 95", kPlatformWin9x, 4, 0, OSVER_WIN95},
        {"Windows 98", kPlatformWin9x, 4, 10, OSVER_WIN98ME},
        {"Windows Me", kPlatformWin9x, 4, 90, OSVER_WIN98ME},
        {"Windows NT 4.0", kPlatformNt, 4, 0, OSVER_NT4},
        {"Windows 2000", kPlatformNt, 5, 0, OSVER_WIN2000},
        {"Windows XP", kPlatformNt, 5, 1, OSVER_WINXP},
        {"Windows Server 2003", kPlatformNt, 5, 2, 0},
        {"Windows Vista", kPlatformNt, 6, 0, OSVER_NT6},
        {"Windows 7", kPlatformNt, 6, 1, OSVER_NT6},
        {"Windows 8 and later (as the manifest caps them)", kPlatformNt, 6, 2, OSVER_NT6},
        {"Windows 10 without the cap", kPlatformNt, 10, 0, 0},
        {"Win32s", 0, 3, 10, 0},
        {"unknown platform 3", 3, 6, 1, 0},
    };
    const int kFlags[] = {OSVER_NT4,     OSVER_WIN95, OSVER_WIN98ME,
                          OSVER_WIN2000, OSVER_WINXP, OSVER_NT6};
    for (const auto& s : systems) {
        for (int flag : kFlags) {
            EXPECT_EQ(MatchesWindowsVersion(flag, s.platform, s.major, s.minor),
                      (s.matches & flag) != 0)
                << s.name << " flag " << flag;
        }
    }
}

TEST(MatchesWindowsVersion, AnyGivenFlagSufficesAndOtherBitsAreIgnored) {
    EXPECT_TRUE(MatchesWindowsVersion(OSVER_WINXP | OSVER_NT6, kPlatformNt, 6, 1));
    EXPECT_TRUE(MatchesWindowsVersion(OSVER_WINXP | OSVER_NT6, kPlatformNt, 5, 1));
    EXPECT_FALSE(MatchesWindowsVersion(OSVER_WINXP | OSVER_NT6, kPlatformNt, 5, 0));
    EXPECT_FALSE(MatchesWindowsVersion(0, kPlatformNt, 6, 1));
    // Clearing the low six bits removes the match for 6.1, and ~0x1F, which keeps 0x20, brings it
    // back: OSVER_NT6 rests on that bit.
    EXPECT_FALSE(MatchesWindowsVersion(~0x3F, kPlatformNt, 6, 1));
    EXPECT_TRUE(MatchesWindowsVersion(~0x1F, kPlatformNt, 6, 1));
}

} // namespace
