#include "update/CopyRules.h"

#include "tests/native/CodePageScope.h"

#include <gtest/gtest.h>

namespace {

TEST(CopyRules, JoinAndLastComponentInSingleByteCodePage) {
    const struct {
        const char* folder;
        const char* name;
        const char* joined;
    } joins[] = {
        {"C:\\App", "data", "C:\\App\\data"},
        {"C:\\App\\", "data", "C:\\App\\data"},
        {"", "data", "\\data"},
        {"C:\\App\\", "*.*", "C:\\App\\*.*"},
    };
    for (const auto& c : joins)
        EXPECT_STREQ(JoinName(c.folder, c.name), c.joined) << c.folder << " + " << c.name;

    const std::pair<const char*, const char*> components[] = {
        {"D:\\Pkg\\data", "data"},
        {"D:\\Pkg\\data\\", "data\\"},
        {"res\\img", "img"},
        {"data", "data"},
        {"data\\", "data\\"},
        {"C:\\", "C:\\"},
        {"\\", "\\"},
        {"", ""},
        {"D:\\Pkg\\..", ".."},
        {"D:\\Pkg\\my dir.v2", "my dir.v2"},
    };
    for (const auto& c : components)
        EXPECT_STREQ(LastComponent(c.first), c.second) << c.first;

    EXPECT_STREQ(WithoutTrailingSeparator("C:\\App\\"), "C:\\App");
    EXPECT_STREQ(WithoutTrailingSeparator("C:\\App"), "C:\\App");
    EXPECT_STREQ(WithoutTrailingSeparator(""), "");
}

// A trail byte 0x5C is part of its character: the byte-wise path functions
// would join "C:\App\<SO>" and "x" without a separator and name the folder
// "<HYO>x" plain "x".
TEST(CopyRules, TrailByteBackslashIsNoSeparatorInDoubleByteCodePage) {
    CodePage932Scope cp932;

    EXPECT_FALSE(EndsInSeparator("C:\\App\\" SO));
    EXPECT_TRUE(EndsInSeparator("C:\\App\\" SO "\\"));
    EXPECT_STREQ(JoinName("C:\\App\\" SO, "x"), "C:\\App\\" SO "\\x");
    EXPECT_STREQ(JoinName("C:\\App\\" SO "\\", "x"), "C:\\App\\" SO "\\x");

    const std::pair<const char*, const char*> components[] = {
        {"D:\\Pkg\\" HYO "x", HYO "x"}, {"D:\\Pkg\\" SO, SO}, {"D:\\Pkg\\" SO "\\", SO "\\"},
        {"D:\\" SO "\\" HYO, HYO},      {SO HYO, SO HYO},
    };
    for (const auto& c : components)
        EXPECT_STREQ(LastComponent(c.first), c.second) << c.first;

    EXPECT_STREQ(WithoutTrailingSeparator("C:\\" SO), "C:\\" SO);
}

TEST(CopyRules, ParentStepsThatLeaveTheFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"..", true},      {"..\\", true},        {"../", true},     {"x\\..\\..", true},
        {"x/../..", true}, {"data", false},       {"data\\", false}, {".", false},
        {".\\", false},    {"", false},           {"\\", false},     {"...", false},
        {".. ", false},    {"x\\..", false},      {"x/..", false},   {"..x", false},
        {"a..", false},    {"x\\.\\..\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeavesFolder(c.first), c.second) << c.first;

    CodePage932Scope cp932;
    // The trail byte does not split ".." off a name.
    EXPECT_FALSE(LeavesFolder(SO ".."));
    EXPECT_FALSE(LeavesFolder("x" HYO ".."));
    EXPECT_TRUE(LeavesFolder(SO "\\..\\.."));
}

TEST(CopyRules, TemporaryNamesAreTheProcessesOwnAndRecognisedInAnyCase) {
    EXPECT_STREQ(CopyTempNameFor(0), "~ldr0000.tmp");
    EXPECT_STREQ(CopyTempNameFor(0x1A2B), "~ldr1a2b.tmp");
    EXPECT_STREQ(CopyTempNameFor(0x51A2B), "~ldr1a2b.tmp");
    EXPECT_STRNE(CopyTempNameFor(4), CopyTempNameFor(8));
    for (const char* temp : {"~ldr1a2b.tmp", "~LDR1A2B.TMP", "~Ldr00fF.Tmp"})
        EXPECT_TRUE(IsCopyTempName(temp)) << temp;
    for (const char* other : {"~ldrcopy.tmp", "~ldr1a2g.tmp", "~ldr1a2.tmp", "~ldr1a2b0.tmp",
                              "~ldr1a2b.tmp.bak", "ldr1a2b.tmp", "~ldr1a2b.tm", "", "x"})
        EXPECT_FALSE(IsCopyTempName(other)) << other;
}

} // namespace
