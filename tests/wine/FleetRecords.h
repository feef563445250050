#pragma once
// Status records written by hand, as any PC (or anyone who can write the
// status share) may write them: loader-pack status must read the share's
// files, not its own writer's output.

#include "update/status/StatusRecord.h"

#include <windows.h>

#include <string>

// This moment moved by some seconds (ahead when positive), as a record's
// last start, in UTC.
inline std::string StartFromNow(long long seconds) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart = static_cast<unsigned long long>(static_cast<long long>(ticks.QuadPart) +
                                                     seconds * 10000000LL);
    const FILETIME then{ticks.LowPart, ticks.HighPart};
    SYSTEMTIME utc{};
    FileTimeToSystemTime(&then, &utc);
    LocalStamp stamp;
    stamp.year = utc.wYear;
    stamp.month = utc.wMonth;
    stamp.day = utc.wDay;
    stamp.hour = utc.wHour;
    stamp.minute = utc.wMinute;
    stamp.second = utc.wSecond;
    return FormatIsoTime(stamp).GetString();
}

// This moment less some days and a minute: the minute keeps a record of DAYS
// days more than DAYS days old however soon status reads it, as records
// carry whole seconds.
inline std::string DaysAgo(int days) {
    return StartFromNow(-(days * 24LL * 60 * 60 + 60));
}

// A record as a launcher writes it.
inline std::string Record(const std::string& computer, const std::string& installed,
                          const std::string& outcome, const std::string& reason = "",
                          const std::string& lastStart = DaysAgo(0), int failures = 0) {
    return "[status]\r\ncomputer=" + computer + "\r\nuser=alice\r\nlauncher=C:\\Program Files\\" +
           "MyApp\\MyApp.exe\r\nlauncher_version=1.4.0.0\r\nwindows=10.0.19045\r\ninstalled=" +
           installed +
           "\r\npackage=2.0\r\nupdatepath=\\\\server\\updates\\myapp\\\r\noutcome=" + outcome +
           "\r\nreason=" + reason + "\r\nfailures=" + std::to_string(failures) +
           "\r\nlast_start=" + lastStart + "\r\nlast_change=" + lastStart + "\r\nfree_mb=5120\r\n";
}

// The record with the PC's ring, as a launcher of an install with "ring" writes it.
inline std::string WithRing(const std::string& record, const std::string& ring) {
    return record + "ring=" + ring + "\r\n";
}
