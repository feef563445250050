#include "update/copy/LockRetry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LockRetry, WaitsDoubleFromFiftyToFiveHundredForThreeSecondsAFile) {
    LockBackoff backoff;
    std::vector<unsigned long> waits;
    for (unsigned long wait = backoff.NextWaitMs(); wait != 0; wait = backoff.NextWaitMs())
        waits.push_back(wait);
    EXPECT_EQ(waits, (std::vector<unsigned long>{50, 100, 200, 400, 500, 500, 500, 500, 250}));
    EXPECT_EQ(backoff.Retries(), 9);
    EXPECT_EQ(backoff.NextWaitMs(), 0u) << "spent patience stays spent";
}

TEST(LockRetry, OnlyRefusalsThatPassAreWaitedOut) {
    const struct {
        LockedStep step;
        unsigned long error;
        bool destinationHeld;
        bool brief;
    } cases[] = {
        {LockedStep::Open, 32, false, true}, // sharing violation
        {LockedStep::Open, 33, false, true}, // lock violation
        {LockedStep::Replace, 32, false, true},
        {LockedStep::Replace, 5, true, true},    // a held file cannot be replaced
        {LockedStep::Replace, 5, false, false},  // read-only, or a folder that forbids it
        {LockedStep::Open, 5, true, false},      // the source or folder forbids it
        {LockedStep::Open, 2, false, false},     // gone
        {LockedStep::Replace, 112, true, false}, // disk full
        {LockedStep::Remove, 32, false, true},
        {LockedStep::Remove, 5, true, true},   // held open, or a program that still runs
        {LockedStep::Remove, 5, false, false}, // read-only, or a folder that forbids it
        {LockedStep::Remove, 2, true, false},  // gone meanwhile
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBriefLock(c.step, c.error, c.destinationHeld), c.brief)
            << static_cast<int>(c.step) << " " << c.error << " " << c.destinationHeld;
}

} // namespace
