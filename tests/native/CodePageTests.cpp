/*
 * Checks which bytes count as lead bytes once ranges are set, at both edges of each range, and
 * that a new setting replaces the one before.
 */
#include "framework/CodePage.h"

#include "tests/native/CodePageScope.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, LeadBytesFollowTheGivenRanges) {
    const CodePage932Scope codePage;
    const struct {
        unsigned char byte;
        bool lead;
    } cases[] = {
        {0x00, false}, {0x5C, false}, {0x80, false}, {0x81, true}, {0x9F, true},
        {0xA0, false}, {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(c.lead, IsLeadByte(c.byte));
    }
}

TEST(CodePage, RangesStopAtTheTerminatingPair) {
    // The pair 0, 0 ends the list, so 0x90 to 0x91 behind it must be ignored.
    const unsigned char ranges[] = {0x81, 0x82, 0, 0, 0x90, 0x91};
    SetMultibyteCodePage(ranges);
    EXPECT_TRUE(IsLeadByte(0x82));
    EXPECT_FALSE(IsLeadByte(0x90));

    const unsigned char noRanges[] = {0, 0};
    SetMultibyteCodePage(noRanges);
    EXPECT_FALSE(IsLeadByte(0x81));

    // Also restores single-byte mode for the tests that follow.
    SetMultibyteCodePage(nullptr);
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(byte))) << byte;
}

} // namespace
