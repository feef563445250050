#include "settings/StageRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kHash(64, 'a');

TEST(StageRecord, ReadsBackTheIdAndEachFileAsWritten) {
    CString text = StageRecordStart("2.1 beta");
    const StagedFileRecord files[] = {
        {"app.dll", 12, kHash.c_str()},
        {"sub folder\\data file.bin", 18446744073709551615ULL, std::string(64, '0').c_str()},
        {"app.dll", 0, std::string(64, 'f').c_str()},
    };
    for (const StagedFileRecord& file : files)
        text += StagedFileLine(file);
    const StageRecord record = ParseStageRecord(text);
    EXPECT_STREQ(record.versionId, "2.1 beta");
    ASSERT_EQ(record.files.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(record.files[i].path, files[i].path);
        EXPECT_EQ(record.files[i].size, files[i].size);
        EXPECT_STREQ(record.files[i].sha256, files[i].sha256);
    }
}

// A line that is not whole and well formed records nothing; the lines
// around it still do.
TEST(StageRecord, PassesOverLinesThatAreNotWholeEntries) {
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"a hash too short", "file=12 aaaa app.dll"},
        {"an upper-case hash", "file=1 " + std::string(64, 'A') + " app.dll"},
        {"a size that is no number", "file=x12 " + kHash + " app.dll"},
        {"a size past 64 bits", "file=18446744073709551616 " + kHash + " app.dll"},
        {"a sign", "file=-1 " + kHash + " app.dll"},
        {"a blank first", "file= 12 " + kHash + " app.dll"},
        {"two blanks", "file=12  " + kHash + " app.dll"},
        {"no path", "file=1 " + kHash + " "},
        {"a control character in the path", "file=1 " + kHash + " a\x01.dll"},
        {"another key", "FILE=12 " + kHash + " app.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            "file=1 " + kHash + " first.dll\r\n" + c.line + "\r\nfile=2 " + kHash + " last.dll\r\n";
        const StageRecord record = ParseStageRecord(StageRecordStart("2") + text.c_str());
        ASSERT_EQ(record.files.size(), 2u);
        EXPECT_STREQ(record.files[0].path, "first.dll");
        EXPECT_STREQ(record.files[1].path, "last.dll");
    }
}

TEST(StageRecord, ALineCutShortRecordsNothing) {
    const std::string whole = "file=1 " + kHash + " app.dll";
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const StageRecord record =
            ParseStageRecord(StageRecordStart("2") + whole.substr(0, cut).c_str());
        EXPECT_TRUE(record.files.empty());
        EXPECT_STREQ(record.versionId, "2");
    }
}

TEST(StageRecord, TheIdIsTheFirstOneWrittenAndNoneWhenMissing) {
    EXPECT_STREQ(ParseStageRecord("[stage]\r\nverid=2\r\nverid=3\r\n").versionId, "2");
    EXPECT_STREQ(ParseStageRecord("[stage]\r\n").versionId, "");
    EXPECT_STREQ(ParseStageRecord("verid=2").versionId, "") << "a line cut short";
    EXPECT_STREQ(ParseStageRecord("verid=a\x02"
                                  "b\r\n")
                     .versionId,
                 "");
    EXPECT_STREQ(ParseStageRecord("\x01\x02 not a record").versionId, "");
}

TEST(StageRecord, WhatCannotBeReadBackIsNotWritten) {
    EXPECT_STREQ(StagedFileLine({"a\r\nfile=1 x.dll", 1, kHash.c_str()}), "");
    EXPECT_STREQ(StagedFileLine({"", 1, kHash.c_str()}), "");
    EXPECT_STREQ(StagedFileLine({"app.dll", 1, "not a hash"}), "");
}

} // namespace
