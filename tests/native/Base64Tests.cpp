/*
 * Encodes byte strings of zero to six bytes, compares the text and decodes it again, which covers
 * each padding length, then tries decoding alone on blanks and malformed text.
 */
#include "crypto/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64, EncodesAndDecodesEveryLengthAndRefusesWhatIsNotBase64) {
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\x80", 3), "AP+A"},
    };
    for (const auto& c : cases) {
        const Bytes bytes(c.first.begin(), c.first.end());
        EXPECT_STREQ(Base64Encode(bytes), c.second) << c.second;
        Bytes decoded;
        ASSERT_TRUE(Base64Decode(c.second, decoded)) << c.second;
        EXPECT_EQ(decoded, bytes) << c.second;
    }
    Bytes decoded;
    EXPECT_TRUE(Base64Decode("  Zm9v\r\n", decoded));
    // Padding may only complete the last group of four, so "Zg==Zg==" is refused although each
    // half would decode.
    for (const char* bad : {"Zm9", "Zm9v=", "Z=9v", "Zm=v", "Zm9*", "====", "Zg==Zg=="})
        EXPECT_FALSE(Base64Decode(bad, decoded)) << bad;
}

} // namespace
