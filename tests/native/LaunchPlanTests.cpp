#include "app/LaunchPlan.h"

#include "tests/native/CodePageScope.h"

#include <gtest/gtest.h>

namespace {

bool Nt6() {
    return true;
}
bool NotNt6() {
    return false;
}
int g_versionQueries = 0;
bool CountingNt6() {
    ++g_versionQueries;
    return true;
}

const char kFolder[] = "C:\\My Apps\\Suite";
const char kTarget[] = "\"C:\\My Apps\\Suite\\_prog.exe\"";

struct PlanCase {
    const char* arguments;
    bool nt6;
    bool direct;
    const char* verb;       // shell start only
    const char* parameters; // shell: parameters; direct: what follows the target and a space
};

TEST(PlanLaunch, ChoosesTheStartFromTheArgumentText) {
    const PlanCase cases[] = {
        // no arguments: shell "open", no parameters, whatever the system
        {"", true, false, "open", ""},
        {"", false, false, "open", ""},
        // the token alone
        {"_RUN_AS_ADMIN", true, false, "runas", ""},
        {"_RUN_AS_ADMIN", false, false, "open", ""},
        // between two words: the blanks on either side stay
        {"one _RUN_AS_ADMIN two", true, false, "runas", "one  two"},
        // inside a word: it still counts
        {"ab_RUN_AS_ADMINcd", true, false, "runas", "abcd"},
        // twice: both removed, verb as for one
        {"_RUN_AS_ADMIN x _RUN_AS_ADMIN", true, false, "runas", " x "},
        {"_RUN_AS_ADMIN_RUN_AS_ADMIN", false, false, "open", ""},
        // text that comes together by a removal is not searched again
        {"_RUN_AS_ADM_RUN_AS_ADMININ", true, false, "runas", "_RUN_AS_ADMIN"},
        // small letters are not the token: direct start, text unchanged
        {"_run_as_admin", true, true, nullptr, "_run_as_admin"},
        // anything else: direct start, byte for byte after one space
        {"a", true, true, nullptr, "a"},
        {"\"quoted arg\"\tx  ", true, true, nullptr, "\"quoted arg\"\tx  "},
        {" ", false, true, nullptr, " "},
    };
    for (const auto& c : cases) {
        const LaunchPlan plan = PlanLaunch(kFolder, c.arguments, c.nt6 ? Nt6 : NotNt6);
        SCOPED_TRACE(std::string("arguments: [") + c.arguments +
                     "] nt6: " + (c.nt6 ? "yes" : "no"));
        EXPECT_EQ(plan.direct, c.direct);
        if (c.direct) {
            EXPECT_STREQ(plan.commandLine, (CString(kTarget) + " " + c.parameters));
        } else {
            EXPECT_STREQ(plan.file, kTarget);
            EXPECT_STREQ(plan.verb, c.verb);
            EXPECT_STREQ(plan.parameters, c.parameters);
        }
    }
}

TEST(PlanLaunch, QueriesTheVersionOnlyWhenTheTokenOccurs) {
    g_versionQueries = 0;
    PlanLaunch(kFolder, "", CountingNt6);
    PlanLaunch(kFolder, "plain", CountingNt6);
    EXPECT_EQ(g_versionQueries, 0);
    PlanLaunch(kFolder, "_RUN_AS_ADMIN", CountingNt6);
    EXPECT_EQ(g_versionQueries, 1);
}

TEST(PlanLaunch, TokenSearchStepsOverDoubleByteCharacters) {
    CodePage932Scope cp932;
    // "\x81_" is one character, so the token does not start at its trail byte.
    const LaunchPlan hidden = PlanLaunch(kFolder, "\x81_RUN_AS_ADMIN", Nt6);
    EXPECT_TRUE(hidden.direct);
    const LaunchPlan seen = PlanLaunch(kFolder, SO "_RUN_AS_ADMIN" SO, Nt6);
    EXPECT_FALSE(seen.direct);
    EXPECT_STREQ(seen.verb, "runas");
    EXPECT_STREQ(seen.parameters, SO SO);
}

TEST(PlanLaunch, FolderWithoutBackslashStillNamesTheMainProgram) {
    EXPECT_STREQ(PlanLaunch("", "x", Nt6).commandLine, "\"\\_prog.exe\" x");
    EXPECT_STREQ(PlanLaunch("C:", "", Nt6).file, "\"C:\\_prog.exe\"");
}

} // namespace
