/*
 * Checks the form of MatchesWindowsVersion that judges by platform and major version alone:
 * OSVER_NT6 needs both the NT platform and major version 6, so 10 on NT and 6 on platform 3 both
 * fail.
 */
#include "app/WindowsVersionFlags.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchesWindowsVersion, Nt6HoldsForMajorVersionSixOfTheNtPlatformOnly) {
    const struct {
        const char* name;
        unsigned long platform, major;
        bool nt6;
    } systems[] = {
        {"Windows 98", 1, 4, false},
        {"Windows XP", kPlatformNt, 5, false},
        {"Windows Vista and 7", kPlatformNt, 6, true},
        {"Windows 8 and later (as the manifest caps them)", kPlatformNt, 6, true},
        {"Windows 10 without the cap", kPlatformNt, 10, false},
        {"unknown platform 3", 3, 6, false},
    };
    for (const auto& s : systems) {
        EXPECT_EQ(MatchesWindowsVersion(OSVER_NT6, s.platform, s.major), s.nt6) << s.name;
        // Other bits are ignored.
        EXPECT_EQ(MatchesWindowsVersion(~0, s.platform, s.major), s.nt6) << s.name;
        // With this one bit cleared, the remaining bits match none of the systems.
        EXPECT_FALSE(MatchesWindowsVersion(~OSVER_NT6, s.platform, s.major)) << s.name;
    }
}

} // namespace
