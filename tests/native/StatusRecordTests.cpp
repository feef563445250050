#include "update/status/StatusRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

StatusRecord Sample() {
    StatusRecord record;
    record.computer = "PC-ONE";
    record.user = "alice";
    record.launcher = "C:\\App\\MyApp.exe";
    record.launcherVersion = "1.4.0.0";
    record.windows = "10.0.19045";
    record.installed = "2";
    record.package = "2";
    record.updatePath = "\\\\server\\updates\\";
    record.outcome = StatusOutcome::Current;
    record.lastStart = "2026-12-17T09:00:00+01:00";
    record.lastChange = "2026-12-16T08:00:00+01:00";
    record.freeMb = 51200;
    return record;
}

TEST(StatusRecord, ReadsBackAsWrittenOnOneLinePerKey) {
    StatusRecord record = Sample();
    record.outcome = StatusOutcome::Pending;
    record.reason = "C:\\App\\a.dll: in use\r\nsecond line";
    record.failures = 3;
    const CString text = FormatStatusRecord(record);
    EXPECT_NE(std::string(text.GetString())
                  .find("\r\noutcome=pending\r\nreason=C:\\App\\a.dll: in "
                        "use  second line\r\nfailures=3\r\n"),
              std::string::npos)
        << text.GetString();
    StatusRecord read;
    ASSERT_TRUE(ParseStatusRecord(text, read));
    EXPECT_STREQ(read.computer, "PC-ONE");
    EXPECT_EQ(read.outcome, StatusOutcome::Pending);
    EXPECT_EQ(read.failures, 3);
    EXPECT_EQ(read.freeMb, 51200u);
    EXPECT_STREQ(read.updatePath, "\\\\server\\updates\\");

    record.outcome = StatusOutcome::Waiting;
    record.ring = "pilot";
    record.retries = 4;
    ASSERT_TRUE(ParseStatusRecord(FormatStatusRecord(record), read));
    EXPECT_EQ(read.outcome, StatusOutcome::Waiting);
    EXPECT_STREQ(read.ring, "pilot");
    EXPECT_EQ(read.retries, 4);

    record.outcome = StatusOutcome::Blocked;
    EXPECT_NE(std::string(FormatStatusRecord(record).GetString()).find("\r\noutcome=blocked\r\n"),
              std::string::npos);
    ASSERT_TRUE(ParseStatusRecord(FormatStatusRecord(record), read));
    EXPECT_EQ(read.outcome, StatusOutcome::Blocked);
}

TEST(StatusRecord, WhatIsNoRecord) {
    const std::string good = FormatStatusRecord(Sample()).GetString();
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another section", "[update]\r\ncomputer=PC\r\noutcome=current\r\n"},
        {"half a record", good.substr(0, good.find("outcome="))},
        {"an unknown outcome", "[status]\r\ncomputer=PC\r\noutcome=fine\r\n"
                               "last_start=2026-12-17T09:00:00+01:00\r\n"},
        {"a start time that is none", "[status]\r\ncomputer=PC\r\noutcome=current\r\n"
                                      "last_start=yesterday\r\n"},
        {"binary", std::string("\x01\x02[status\x00", 9)},
    };
    for (const auto& c : cases) {
        StatusRecord record;
        EXPECT_FALSE(ParseStatusRecord(c.text.c_str(), record)) << c.name;
    }
}

// A PC where nothing happens writes once a day; anything else that changes is
// written at once.
TEST(StatusRecord, WrittenWhenSomethingChangesOrOnceADay) {
    StatusRecord previous = Sample();
    long long started = 0;
    ASSERT_TRUE(ParseIsoTime(previous.lastStart, started));
    const long long hour = 3600;
    const struct {
        const char* name;
        void (*change)(StatusRecord&);
        long long now;
        bool written;
    } cases[] = {
        {"nothing changed", [](StatusRecord&) {}, started + hour, false},
        {"only the times and free space",
         [](StatusRecord& r) {
             r.lastStart = "2026-12-17T10:00:00+01:00";
             r.freeMb = 1;
         },
         started + hour, false},
        {"a day later", [](StatusRecord&) {}, started + 24 * hour, true},
        {"the outcome", [](StatusRecord& r) { r.outcome = StatusOutcome::Refused; }, started + hour,
         true},
        {"the installed id", [](StatusRecord& r) { r.installed = "3"; }, started + hour, true},
        {"the user", [](StatusRecord& r) { r.user = "bob"; }, started + hour, true},
        {"the ring", [](StatusRecord& r) { r.ring = "pilot"; }, started + hour, true},
        {"a clock set back by days", [](StatusRecord&) {}, started - 3 * 24 * hour, true},
    };
    for (const auto& c : cases) {
        StatusRecord next = previous;
        c.change(next);
        EXPECT_EQ(StatusNeedsWrite(&previous, next, c.now), c.written) << c.name;
    }
    EXPECT_TRUE(StatusNeedsWrite(nullptr, previous, started)) << "no record yet";
}

TEST(StatusRecord, FailuresCountRunsInARowForOnePackage) {
    StatusRecord previous = Sample();
    previous.outcome = StatusOutcome::Pending;
    previous.failures = 2;
    const struct {
        const char* name;
        StatusOutcome outcome;
        const char* package;
        int failures;
    } cases[] = {
        {"pending again", StatusOutcome::Pending, "2", 3},
        {"blocked by the same package", StatusOutcome::Blocked, "2", 3},
        {"pending for another package", StatusOutcome::Pending, "3", 1},
        {"updated at last", StatusOutcome::Updated, "2", 0},
    };
    for (const auto& c : cases) {
        StatusRecord next = Sample();
        next.outcome = c.outcome;
        next.package = c.package;
        next.lastStart = "2026-12-17T10:00:00+01:00";
        CarryStatusOver(&previous, next);
        EXPECT_EQ(next.failures, c.failures) << c.name;
        EXPECT_STREQ(next.lastChange, "2026-12-17T10:00:00+01:00") << c.name;
    }
    StatusRecord same = Sample();
    same.lastStart = "2026-12-17T10:00:00+01:00";
    const StatusRecord current = Sample();
    CarryStatusOver(&current, same);
    EXPECT_STREQ(same.lastChange, "2026-12-16T08:00:00+01:00") << "nothing changed";
}

TEST(StatusRecord, TimesAreLocalWithTheirOffset) {
    const struct {
        LocalStamp stamp;
        const char* text;
        long long utc;
    } cases[] = {
        {{2026, 12, 17, 3, 20, 0, 60}, "2026-12-17T03:20:00+01:00", 1797474000},
        {{2026, 12, 17, 2, 20, 0, 0}, "2026-12-17T02:20:00+00:00", 1797474000},
        {{2026, 12, 16, 20, 50, 0, -330}, "2026-12-16T20:50:00-05:30", 1797474000},
        {{2024, 2, 29, 23, 59, 59, 0}, "2024-02-29T23:59:59+00:00", 1709251199},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FormatIsoTime(c.stamp), c.text);
        long long utc = 0;
        ASSERT_TRUE(ParseIsoTime(c.text, utc)) << c.text;
        EXPECT_EQ(utc, c.utc) << c.text;
    }
    for (const char* bad : {"", "2026-12-17 03:20:00+01:00", "2026-13-17T03:20:00+01:00",
                            "2026-12-17T03:20:00Z", "2026-12-17T03:20:00+1:00"}) {
        long long utc = 0;
        EXPECT_FALSE(ParseIsoTime(bad, utc)) << bad;
    }
}

// What a record holds reaches a terminal with every control byte as '?':
// no escape sequence, carriage return or bell; nothing else changes, double-
// byte characters and high bytes included.
TEST(StatusRecord, PrintableValuesCarryNoControlByte) {
    const struct {
        std::string value;
        std::string shown;
    } cases[] = {
        {"PC-01 2.0", "PC-01 2.0"},
        {"\x1b[2J\x1b]0;title\x07", "?[2J?]0;title?"},
        {"one\rtwo\nthree\tfour\bfive", "one?two?three?four?five"},
        {std::string("\x01\x1f\x7f\x20\x7e", 5), "??? ~"},
        {std::string("nul\0after", 9), "nul?after"},
        // Shift-JIS "表" (0x95 0x5C) and a Latin-1 byte stay as they are.
        {"\x95\x5c\xe9\x80\x9b\xff", "\x95\x5c\xe9\x80\x9b\xff"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const CString shown =
            PrintableValue(CString(c.value.data(), static_cast<int>(c.value.size())));
        EXPECT_EQ(std::string(shown.GetString(), static_cast<size_t>(shown.GetLength())), c.shown)
            << c.value;
    }
}

// A start more than a day ahead of the clock is not believed; one a day
// ahead or less is a clock a little off.
TEST(StatusRecord, AStartMoreThanADayAheadIsAhead) {
    const long long now = 1797474000;
    const long long day = 24 * 60 * 60;
    const struct {
        long long start;
        bool ahead;
    } cases[] = {
        {now - 40 * day, false}, {now, false},          {now + day - 1, false},
        {now + day, false},      {now + day + 1, true}, {now + 400 * day, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartIsAhead(c.start, now), c.ahead) << c.start - now;
}

} // namespace
