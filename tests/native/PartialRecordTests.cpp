/*
 * Checks the small text record kept about a partial download: hash, size, etag and modification
 * date. PartialRecordText writes it and gives an empty text for values that would not read back,
 * while ParsePartialRecord accepts only a complete record in the exact form and otherwise leaves
 * its output alone.
 */
#include "settings/PartialRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kHash(64, 'a');

TEST(PartialRecord, ReadsBackWhatWasRecorded) {
    // The second size is the largest 64 bits can hold; one more is refused further down. Either
    // the etag or the date may be empty.
    const PartialRecord records[] = {
        {kHash.c_str(), 104857600, "\"64b3-5f2a\"", "Tue, 15 Dec 2026 10:00:00 GMT"},
        {std::string(64, '0').c_str(), 18446744073709551615ULL, "", "Tue, 15 Dec 2026"},
        {kHash.c_str(), 0, "W/\"x\"", ""},
    };
    for (const PartialRecord& written : records) {
        const CString text = PartialRecordText(written);
        // An empty text is how the writer declines a record, so there would be nothing to parse.
        ASSERT_FALSE(text.IsEmpty());
        PartialRecord read;
        ASSERT_TRUE(ParsePartialRecord(text, read)) << text.GetString();
        EXPECT_STREQ(read.sha256, written.sha256);
        EXPECT_EQ(read.size, written.size);
        EXPECT_STREQ(read.etag, written.etag);
        EXPECT_STREQ(read.lastModified, written.lastModified);
    }
}

// A value that would break a line is not recorded at all.
TEST(PartialRecord, RecordsNothingThatWouldNotReadBack) {
    // The hash must be 64 digits long with small letters. The third etag would smuggle in a second
    // size line, and a lone LF counts as a line break too.
    const PartialRecord cases[] = {
        {"abc", 1, "\"x\"", ""},
        {std::string(64, 'A').c_str(), 1, "\"x\"", ""},
        {kHash.c_str(), 1, "\"x\"\r\nsize=5", ""},
        {kHash.c_str(), 1, "", "Tue\n"},
    };
    for (const PartialRecord& record : cases)
        EXPECT_TRUE(PartialRecordText(record).IsEmpty()) << record.etag.GetString();
}

// A write cut short, or a file that is no such record, vouches for nothing.
TEST(PartialRecord, OnlyAWholeRecordReads) {
    // The last line is "lastmodified=d" and CR LF. Cutting 3 bytes loses the value; cutting 2
    // leaves it whole, yet the record is refused, since without the line break nobody can tell
    // that the value is complete.
    const std::string whole = PartialRecordText({kHash.c_str(), 1000, "\"t\"", "d"}).GetString();
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut in the last line", whole.substr(0, whole.size() - 3)},
        {"without the last line break", whole.substr(0, whole.size() - 2)},
        {"a line more", whole + "size=5\r\n"},
        {"another marker", "loader partial download 2" + whole.substr(whole.find("\r\n"))},
        {"a size that is no number", "loader partial download 1\r\nsha256=" + kHash +
                                         "\r\nsize=1e3\r\netag=\r\nlastmodified=\r\n"},
        {"a size past 64 bits", "loader partial download 1\r\nsha256=" + kHash +
                                    "\r\nsize=18446744073709551616\r\netag=\r\nlastmodified=\r\n"},
        {"keys in another order", "loader partial download 1\r\nsize=1000\r\nsha256=" + kHash +
                                      "\r\netag=\r\nlastmodified=\r\n"},
        {"a short hash", "loader partial download 1\r\nsha256=abc\r\nsize=1\r\netag=\r\n"
                         "lastmodified=\r\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        PartialRecord read;
        // A size no case contains, to show that a refused text leaves the output untouched.
        read.size = 77;
        EXPECT_FALSE(ParsePartialRecord(c.text.c_str(), read)) << c.what;
        EXPECT_EQ(read.size, 77u) << c.what;
    }
}

} // namespace
