#include "update/copy/CopyRules.h"

#include "tests/native/CodePageScope.h"

#include <gtest/gtest.h>

namespace {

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

TEST(CopyRules, RelativeStepsInAListEntry) {
    const std::pair<const char*, bool> cases[] = {
        {"2.0\\*", false},  {"2.0\\help", false}, {"...", false},   {"a.b\\c..d", false},
        {"2.0\\.", true},   {"2.0\\..", true},    {".\\2.0", true}, {"2.0\\.\\x", true},
        {"2.0/help", true}, {".", true},          {"..", true},     {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasRelativeStep(c.first), c.second) << c.first;

    CodePage932Scope cp932;
    // A trail byte that reads as a backslash does not end a step.
    EXPECT_FALSE(HasRelativeStep(SO "."));
    EXPECT_TRUE(HasRelativeStep(SO "\\.."));
}

TEST(CopyRules, TemporaryNamesAreTheProcessesOwnAndRecognisedInAnyCase) {
    EXPECT_STREQ(CopyTempNameFor(0), "~ldr0000.tmp");
    EXPECT_STREQ(CopyTempNameFor(0x1A2B), "~ldr1a2b.tmp");
    EXPECT_STREQ(CopyTempNameFor(0x51A2B), "~ldr1a2b.tmp");
    EXPECT_STRNE(CopyTempNameFor(4), CopyTempNameFor(8));
    // A launcher moved aside has a name of the same kind, never the copy's.
    EXPECT_STREQ(AsideNameFor(0x1A2B), "~ldr1a2b.old");
    EXPECT_STRNE(AsideNameFor(7), CopyTempNameFor(7));
    for (const char* temp :
         {"~ldr1a2b.tmp", "~LDR1A2B.TMP", "~Ldr00fF.Tmp", "~ldr1a2b.old", "~LDR1A2B.OLD"})
        EXPECT_TRUE(IsCopyTempName(temp)) << temp;
    for (const char* other :
         {"~ldrcopy.tmp", "~ldr1a2g.tmp", "~ldr1a2.tmp", "~ldr1a2b0.tmp", "~ldr1a2b.tmp.bak",
          "ldr1a2b.tmp", "~ldr1a2b.tm", "~ldr1a2b.exe", "~ldr1a2b.ol", "", "x"})
        EXPECT_FALSE(IsCopyTempName(other)) << other;
    // Only a launcher moved aside waits for its process to let go of it.
    for (const char* aside : {"~ldr1a2b.old", "~LDR00FF.OLD"})
        EXPECT_TRUE(IsAsideName(aside)) << aside;
    for (const char* other : {"~ldr1a2b.tmp", "~ldrcopy.old", "x.old", ""})
        EXPECT_FALSE(IsAsideName(other)) << other;
}

// "~ldr." begins every name the launcher keeps for itself, in any ASCII case;
// its temporary names are told apart above, and stay what they are.
TEST(CopyRules, NamesBeginningWithTheLaunchersPrefixAreItsOwn) {
    for (const char* own : {"~ldr.stage", "~LDR.STAGE", "~Ldr.published", "~ldr.", "~ldr.x.dll"})
        EXPECT_TRUE(IsLauncherOwnName(own)) << own;
    for (const char* other : {"~ldr", "~ldrstage", "~ldr1a2b.tmp", "ldr.stage", " ~ldr.stage",
                              "~ld.stage", "a~ldr.stage", "", "~"})
        EXPECT_FALSE(IsLauncherOwnName(other)) << other;
    EXPECT_FALSE(IsCopyTempName("~ldr.stage"));
}

} // namespace
