/*
 * Checks the way from a package's settings text to the decision whether a PC may take the package.
 * The first tests feed the parsers for rollouts, sequences, ring lists and prefetch intervals; the
 * others work out a bucket from digest bytes and hand rings, rollout and bucket to Admit. The
 * tests share no state.
 */
#include "settings/SettingValues.h"
#include "update/package/Admission.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SettingValues, RolloutsSequencesAndRingListsReadAsWritten) {
    const struct {
        const char* text;
        bool valid;
        int percent;
    } rollouts[] = {
        {"0", true, 0},   {"100", true, 100}, {"007", true, 7},          {"101", false, 0},
        {"", false, 0},   {"-1", false, 0},   {"5%", false, 0},          {"5.0", false, 0},
        {"+5", false, 0}, {" 5", false, 0},   {"99999999999", false, 0},
    };
    for (const auto& c : rollouts) {
        // Starts at -1, which no valid text yields, so the second check shows that a refused text
        // leaves the output as it was.
        int percent = -1;
        EXPECT_EQ(ParseRolloutPercent(c.text, percent), c.valid) << c.text;
        EXPECT_EQ(percent, c.valid ? c.percent : -1) << c.text;
    }

    // The bound lies below what the type holds: 18 nines pass, while the 19 digits of
    // 1234567890123456789 are refused although they would fit into 64 bits.
    unsigned long long sequence = 0;
    EXPECT_TRUE(ParseSequence("999999999999999999", sequence));
    EXPECT_EQ(sequence, 999999999999999999ULL);
    EXPECT_STREQ(FormatSequence(sequence), "999999999999999999");
    for (const char* bad : {"", "1234567890123456789", "12a", "-3", "1 "})
        EXPECT_FALSE(ParseSequence(bad, sequence)) << bad;

    // Both ; and , separate rings, blanks and tabs around a name are trimmed and empty pieces
    // dropped, so five pieces shrink to three. The blank inside "floor 2" stays.
    const CStringArray rings = SplitRings(" pilot ;IT,, ;\tfloor 2 ");
    ASSERT_EQ(rings.GetSize(), 3);
    EXPECT_STREQ(rings[0], "pilot");
    EXPECT_STREQ(rings[1], "IT");
    EXPECT_STREQ(rings[2], "floor 2");
    EXPECT_TRUE(RingsName("pilot;it", "IT"));
    EXPECT_TRUE(RingsName("pilot,it", "Pilot"));
    EXPECT_FALSE(RingsName("pilot;it", "pilots"));
    // An empty ring name matches nothing, not even the empty pieces that "pilot;;" splits into.
    EXPECT_FALSE(RingsName("pilot;;", ""));
}

// Anything but an interval in range leaves prefetching off.
TEST(SettingValues, PrefetchIntervalsAreWholeSecondsInRange) {
    const struct {
        const char* text;
        bool valid;
        unsigned long seconds;
    } cases[] = {
        {"900", true, 900},     {"10", true, 10},
        {"86400", true, 86400}, {"0010", true, 10},
        {"9", false, 0},        {"0", false, 0},
        {"86401", false, 0},    {"", false, 0},
        {" 900", false, 0},     {"900s", false, 0},
        {"-900", false, 0},     {"1e3", false, 0},
        {"0000900", true, 900}, {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // Refused rows expect 0, so a failed parse must not leave a partial number behind, such as
        // the 900 of "900s".
        unsigned long seconds = 0;
        EXPECT_EQ(ParsePrefetchSeconds(c.text, seconds), c.valid) << c.text;
        EXPECT_EQ(seconds, c.seconds) << c.text;
    }
}

// The two bytes form a big-endian number taken modulo 100: 0x01 0x00 is 256 and gives 56, 0xFF
// 0xFF is 65535 and gives 35.
TEST(Admission, BucketsComeFromTheFirstTwoDigestBytes) {
    const struct {
        unsigned char first;
        unsigned char second;
        int bucket;
    } digests[] = {
        {0x00, 0x00, 0}, {0x00, 0x63, 99}, {0x00, 0x64, 0}, {0x01, 0x00, 56}, {0xFF, 0xFF, 35}};
    for (const auto& d : digests) {
        const unsigned char digest[32] = {d.first, d.second, 0xAB};
        EXPECT_EQ(BucketOfDigest(digest), d.bucket) << int(d.first) << "," << int(d.second);
    }
    // ASCII letters only are upper-cased; the id is taken as written.
    EXPECT_EQ(BucketText("pc-07\xe4z", "2.1b"), "PC-07\xe4Z\n2.1b");
}

// Admit looks at the rings first, so a PC whose ring is not named is refused even at rollout 100.
// The bucket must be strictly below the rollout: 49 passes 50, and 50 does not. A bucket of -1
// means none could be drawn; it passes without a rollout or at 100.
TEST(Admission, RingsFirstThenTheRollout) {
    const struct {
        const char* name;
        const char* rings; // null: no key
        const char* rollout;
        const char* ring;
        int bucket;
        bool admitted;
        const char* reason;
    } cases[] = {
        {"no keys admit every PC", nullptr, nullptr, "", -1, true, ""},
        {"a PC with a ring, no rings", nullptr, nullptr, "pilot", 50, true, ""},
        {"its ring is named", "pilot;IT", nullptr, "it", 50, true, ""},
        {"its ring is not named", "pilot;IT", nullptr, "sales", 50, false,
         "the ring sales is not among the package's rings pilot;IT"},
        {"no ring against rings", "pilot", nullptr, "", 50, false,
         "this PC names no ring, the package is for the rings pilot"},
        {"rings that name none", " ; ", nullptr, "", 50, true, ""},
        {"bucket below the rollout", nullptr, "50", "", 49, true, ""},
        {"bucket at the rollout", nullptr, "50", "", 50, false,
         "the bucket 50 is not below the rollout of 50"},
        {"rollout 0", nullptr, "0", "", 0, false, "the bucket 0 is not below the rollout of 0"},
        {"rollout 100", nullptr, "100", "", 99, true, ""},
        {"rollout 100 needs no bucket", nullptr, "100", "", -1, true, ""},
        {"no bucket drawn", nullptr, "99", "", -1, false,
         "the PC's bucket could not be drawn, so a rollout below 100 waits"},
        {"a bad rollout", nullptr, "half", "", 0, false,
         "the package's rollout \"half\" is not an integer from 0 to 100"},
        {"an empty rollout", nullptr, "", "", 0, false,
         "the package's rollout \"\" is not an integer from 0 to 100"},
        {"rings before the rollout", "pilot", "100", "it", 0, false,
         "the ring it is not among the package's rings pilot"},
        {"ring and bucket both in", "pilot", "10", "PILOT", 9, true, ""},
    };
    for (const auto& c : cases) {
        // A null in the table becomes a missing key, which differs from an empty value: without a
        // rollout key the PC is admitted, but an empty rollout is refused.
        PackageSettings package;
        package.hasRings = c.rings != nullptr;
        package.rings = c.rings != nullptr ? c.rings : "";
        package.hasRollout = c.rollout != nullptr;
        package.rollout = c.rollout != nullptr ? c.rollout : "";
        const Admission admission = Admit(package, c.ring, c.bucket);
        EXPECT_EQ(admission.admitted, c.admitted) << c.name;
        EXPECT_STREQ(admission.reason, c.reason) << c.name;
        EXPECT_EQ(admission.bucket, c.bucket) << c.name;
    }
}

} // namespace
