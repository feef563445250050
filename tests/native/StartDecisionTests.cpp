#include "update/run/StartDecision.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DecideStart, OnlyATrustedRequiredPackageWhoseRunFailedBlocks) {
    using O = StatusOutcome;
    using A = BlockedAdvice;
    const struct {
        O outcome;
        bool required;
        bool trusted;
        bool notAsPublished;
        bool start;
        A advice;
    } cases[] = {
        // A required package, believed: a run that was tried and did not land blocks.
        {O::Pending, true, true, false, false, A::CloseOtherCopies},
        {O::Pending, true, true, true, false, A::AskAdministrator},
        {O::Refused, true, true, false, false, A::AskAdministrator},
        {O::NotWritable, true, true, false, false, A::AskAdministrator},
        {O::Updated, true, true, false, true, A::None},
        {O::Current, true, true, false, true, A::None},
        {O::Unreachable, true, true, false, true, A::None},
        {O::Waiting, true, true, false, true, A::None},
        // Not believed (refused by its signature or settings, or never read).
        {O::Pending, true, false, false, true, A::None},
        {O::Pending, true, false, true, true, A::None},
        {O::Refused, true, false, false, true, A::None},
        {O::NotWritable, true, false, false, true, A::None},
        {O::Unreachable, true, false, false, true, A::None},
        // Not required: every outcome starts, as it always did.
        {O::Pending, false, true, false, true, A::None},
        {O::Pending, false, true, true, true, A::None},
        {O::Refused, false, true, false, true, A::None},
        {O::NotWritable, false, true, false, true, A::None},
        {O::Pending, false, false, false, true, A::None},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(OutcomeName(c.outcome)) +
                                 (c.required ? " required" : " not required") +
                                 (c.trusted ? ", trusted" : ", not trusted") +
                                 (c.notAsPublished ? ", a file not as published" : "");
        const StartDecision decision =
            DecideStart(c.outcome, c.required, c.trusted, c.notAsPublished);
        EXPECT_EQ(decision.start, c.start) << name;
        EXPECT_EQ(decision.advice, c.advice) << name;
    }
}

TEST(BlockedStartMessage, SaysWhatFailedWhyAndWhatToDoOneLineEach) {
    const struct {
        const char* name;
        BlockedAdvice advice;
        const char* reason;
        const char* text;
    } cases[] = {
        {"held files", BlockedAdvice::CloseOtherCopies, "C:\\App\\app.dll: in use",
         "The update of the program could not be completed, and the program cannot start "
         "without it.\r\n\r\nC:\\App\\app.dll: in use\r\n\r\nClose other copies of the program "
         "and start it again: choose Retry."},
        {"refused files", BlockedAdvice::AskAdministrator, "x.dll differs from what was signed",
         "The update of the program could not be completed, and the program cannot start "
         "without it.\r\n\r\nx.dll differs from what was signed\r\n\r\nAsk your administrator."},
        {"a reason of two lines stays one", BlockedAdvice::AskAdministrator, "a\r\nb\nc",
         "The update of the program could not be completed, and the program cannot start "
         "without it.\r\n\r\na  b c\r\n\r\nAsk your administrator."},
        {"no reason", BlockedAdvice::CloseOtherCopies, "",
         "The update of the program could not be completed, and the program cannot start "
         "without it.\r\n\r\nNo reason was given.\r\n\r\nClose other copies of the program and "
         "start it again: choose Retry."},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(BlockedStartMessage(c.advice, c.reason), c.text) << c.name;
}

} // namespace
