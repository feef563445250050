#include "system/TickDeadline.h"

#include <gtest/gtest.h>

namespace {

TEST(TickDeadline, PassesOnlyWhenMoreThanTheDurationHasElapsed) {
    const struct {
        uint32_t start, now, duration;
        bool passed;
    } cases[] = {
        {1000, 1000, 0, false},
        {1000, 1001, 0, true},
        {1000, 1250, 250, false},
        {1000, 1251, 250, true},
        // across the 49.7-day wrap: start + duration overflows
        {0xFFFFFFA0u, 0xFFFFFFFFu, 250, false},
        {0xFFFFFFA0u, 0x00000010u, 250, false},
        {0xFFFFFFA0u, 0x0000009Au, 250, false},
        {0xFFFFFFA0u, 0x0000009Bu, 250, true},
        {0xFFFFFFFFu, 0x00000000u, 0, true},
        // a deadline at the top of the range still ends
        {10, 9, 0xFFFFFFFEu, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickDeadlinePassed(c.start, c.now, c.duration), c.passed)
            << c.start << " " << c.now << " " << c.duration;
}

} // namespace
