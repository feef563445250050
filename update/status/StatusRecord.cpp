/*
 * Turns a status record into [status] text and back, and decides when it must go out again. For
 * one start, CarryStatusOver compares the new record with the previous one to fill its failure
 * count and change time, StatusNeedsWrite then judges the filled record, and FormatStatusRecord
 * renders it. That order matters, because both comparisons go through SameState, which looks at
 * the failure count too. The time functions reduce local stamps to UTC seconds, so times with
 * different offsets can be compared.
 */
#include "update/status/StatusRecord.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

const char kSection[] = "[status]";
const long long kDaySeconds = 24 * 60 * 60;

// These names are the file format, written by OutcomeName and read by OutcomeNamed. A value
// without a row here would be written as "?", which ParseStatusRecord then refuses.
const struct {
    StatusOutcome outcome;
    const char* name;
} kOutcomes[] = {
    {StatusOutcome::Current, "current"},         {StatusOutcome::Updated, "updated"},
    {StatusOutcome::Pending, "pending"},         {StatusOutcome::Refused, "refused"},
    {StatusOutcome::Unreachable, "unreachable"}, {StatusOutcome::NotWritable, "not-writable"},
    {StatusOutcome::Waiting, "waiting"},         {StatusOutcome::Blocked, "blocked"},
};

// The keys whose value a record keeps as it is.
const struct {
    const char* name;
    // A pointer to member lets one loop in ParseStatusRecord fill all of these. A new text field
    // needs a row here, a line in FormatStatusRecord and, if a change to it must cause a write, a
    // comparison in SameState.
    CString StatusRecord::*field;
} kTextKeys[] = {
    {"computer", &StatusRecord::computer},
    {"user", &StatusRecord::user},
    {"launcher", &StatusRecord::launcher},
    {"launcher_version", &StatusRecord::launcherVersion},
    {"windows", &StatusRecord::windows},
    {"installed", &StatusRecord::installed},
    {"package", &StatusRecord::package},
    {"updatepath", &StatusRecord::updatePath},
    {"source", &StatusRecord::source},
    {"ring", &StatusRecord::ring},
    {"reason", &StatusRecord::reason},
    {"last_start", &StatusRecord::lastStart},
    {"last_change", &StatusRecord::lastChange},
};

// Whether the bytes from begin to end are name.
bool Is(const char* begin, const char* end, const char* name) {
    const size_t length = std::strlen(name);
    return static_cast<size_t>(end - begin) == length && std::memcmp(begin, name, length) == 0;
}

// A line break left in a value would start a new line that ParseStatusRecord takes for a key or a
// section. Bytes are replaced one for one, so CR LF becomes two blanks.
CString OneLine(const CString& value) {
    std::string text = value.GetString();
    for (char& ch : text) {
        if (ch == '\r' || ch == '\n')
            ch = ' ';
    }
    return text.c_str();
}

void AddLine(CString& text, const char* key, const CString& value) {
    text += CString(key) + "=" + OneLine(value) + "\r\n";
}

CString Number(long long value) {
    return std::to_string(value).c_str();
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, int month, int day) {
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year. 1970-01-01 becomes year 1969: era 4, year 369 of it, day 306, and 4 * 146097 +
    // 135080 - 719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so a negative year is shifted first to keep yearOfEra within
    // 0 to 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // Months run from March as 0 to February as 11. April 1 gives (153 * 1 + 2) / 5 + 0 = 31, the
    // days of March.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Takes exactly count digits, with no sign or blank, which atoi would let through. On false, value
// may hold part of the number.
bool Digits(const std::string& text, size_t at, size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Everything a reader tells apart, less what changes at every start.
bool SameState(const StatusRecord& left, const StatusRecord& right) {
    // The reason is compared as it would be written: the previous one was read back with its line
    // breaks turned to blanks, so the raw text would seem changed at every start.
    return left.computer == right.computer && left.user == right.user &&
           left.launcher == right.launcher && left.launcherVersion == right.launcherVersion &&
           left.windows == right.windows && left.installed == right.installed &&
           left.package == right.package && left.updatePath == right.updatePath &&
           left.source == right.source && left.ring == right.ring &&
           left.outcome == right.outcome && OneLine(left.reason) == OneLine(right.reason) &&
           left.failures == right.failures && left.retries == right.retries &&
           left.left == right.left;
}

} // namespace

const char* OutcomeName(StatusOutcome outcome) {
    for (const auto& known : kOutcomes) {
        if (known.outcome == outcome)
            return known.name;
    }
    return "?";
}

bool OutcomeNamed(const CString& name, StatusOutcome& outcome) {
    for (const auto& known : kOutcomes) {
        if (name == known.name) {
            outcome = known.outcome;
            return true;
        }
    }
    return false;
}

CString FormatStatusRecord(const StatusRecord& record) {
    CString text = CString(kSection) + "\r\n";
    AddLine(text, "computer", record.computer);
    AddLine(text, "user", record.user);
    AddLine(text, "launcher", record.launcher);
    AddLine(text, "launcher_version", record.launcherVersion);
    AddLine(text, "windows", record.windows);
    AddLine(text, "installed", record.installed);
    AddLine(text, "package", record.package);
    AddLine(text, "updatepath", record.updatePath);
    // Left out when empty, as "left" is when 0: ParseStatusRecord starts from a fresh record, so
    // the missing line reads back as the same value.
    if (!record.source.IsEmpty())
        AddLine(text, "source", record.source);
    AddLine(text, "ring", record.ring);
    AddLine(text, "outcome", OutcomeName(record.outcome));
    AddLine(text, "reason", record.reason);
    AddLine(text, "failures", Number(record.failures));
    AddLine(text, "retries", Number(record.retries));
    if (record.left > 0)
        AddLine(text, "left", Number(record.left));
    AddLine(text, "last_start", record.lastStart);
    AddLine(text, "last_change", record.lastChange);
    AddLine(text, "free_mb", Number(static_cast<long long>(record.freeMb)));
    return text;
}

bool ParseStatusRecord(const CString& content, StatusRecord& record) {
    record = StatusRecord();
    // Read where it lies, up to a zero byte if there is one: a reader of a
    // folder of records makes no copy of each, and so leaves no holes in its
    // heap for the next one to search.
    const char* const text = content.GetString();
    const char* const textEnd = text + std::strlen(text);
    bool inSection = false;
    bool sawSection = false;
    bool sawOutcome = false;
    for (const char* at = text; at < textEnd;) {
        const char* newline =
            static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(textEnd - at)));
        const char* end = newline != nullptr ? newline : textEnd;
        const char* const line = at;
        // Set before the CR is cut, so the next line starts past the LF. After a last line without
        // LF it lies past textEnd, which ends the loop.
        at = end + 1;
        if (end > line && end[-1] == '\r')
            --end;
        if (end == line)
            continue;
        if (line[0] == '[') {
            // Another section switches reading off until [status] comes again.
            inSection = Is(line, end, kSection);
            sawSection = sawSection || inSection;
            continue;
        }
        // The first '=' splits the line, so a value may itself contain more of them.
        const char* equals =
            static_cast<const char*>(std::memchr(line, '=', static_cast<size_t>(end - line)));
        if (!inSection || equals == nullptr)
            continue;
        CString value(equals + 1, static_cast<int>(end - equals - 1));
        bool known = false;
        for (const auto& key : kTextKeys) {
            if (Is(line, equals, key.name)) {
                // The move empties value, so the tests below must be skipped once a key has
                // matched. A key given twice keeps its last value.
                record.*key.field = std::move(value);
                known = true;
                break;
            }
        }
        if (known)
            continue;
        // A later outcome line with an unknown name sets sawOutcome back to false and fails the
        // record, while a count that is no number just reads as 0.
        if (Is(line, equals, "outcome"))
            sawOutcome = OutcomeNamed(value, record.outcome);
        else if (Is(line, equals, "failures"))
            record.failures = std::atoi(value);
        else if (Is(line, equals, "retries"))
            record.retries = std::atoi(value);
        else if (Is(line, equals, "left"))
            record.left = std::atoi(value);
        else if (Is(line, equals, "free_mb"))
            record.freeMb = std::strtoull(value, nullptr, 10);
    }
    long long started = 0;
    return sawSection && sawOutcome && !record.computer.IsEmpty() &&
           ParseIsoTime(record.lastStart, started);
}

bool StatusNeedsWrite(const StatusRecord* previous, const StatusRecord& next,
                      long long nowSeconds) {
    if (previous == nullptr || !SameState(*previous, next))
        return true;
    long long started = 0;
    // An unreadable start time counts as old. A start ahead of now gives a negative age and would
    // hold back writing until the clock had passed it by a day; StartIsAhead ends that when it
    // lies more than a day ahead.
    return !ParseIsoTime(previous->lastStart, started) || nowSeconds - started >= kDaySeconds ||
           StartIsAhead(started, nowSeconds);
}

bool StartIsAhead(long long startSeconds, long long nowSeconds) {
    return startSeconds > nowSeconds + kDaySeconds;
}

CString PrintableValue(const CString& value) {
    // Built by length, so a zero byte inside the value becomes '?' too instead of cutting it
    // short.
    std::string text(value.GetString(), static_cast<size_t>(value.GetLength()));
    for (char& ch : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // be replaced as well.
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            ch = '?';
    }
    return CString(text.data(), value.GetLength());
}

void CarryStatusOver(const StatusRecord* previous, StatusRecord& next) {
    // A start that a required package blocked failed its run as a pending one did.
    const auto failed = [](StatusOutcome outcome) {
        return outcome == StatusOutcome::Pending || outcome == StatusOutcome::Blocked;
    };
    // After 2 failures of one package, a third gives 3; a failure of another package starts again
    // at 1.
    const bool stillPending =
        previous != nullptr && failed(previous->outcome) && previous->package == next.package;
    if (failed(next.outcome))
        next.failures = stillPending ? previous->failures + 1 : 1;
    else
        next.failures = 0;
    // The failure count must be set by now, because SameState compares it: a further failure in a
    // row is a change and moves the change time.
    next.lastChange = next.lastStart;
    if (previous != nullptr && SameState(*previous, next) && !previous->lastChange.IsEmpty())
        next.lastChange = previous->lastChange;
}

CString FormatIsoTime(const LocalStamp& stamp) {
    // The sign is printed apart from the size: -90 gives "-01:30", where dividing -90 itself would
    // put a minus into both parts.
    const int offset = stamp.offsetMinutes < 0 ? -stamp.offsetMinutes : stamp.offsetMinutes;
    char text[40];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", stamp.year,
                  stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second,
                  stamp.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

long long SecondsOf(const LocalStamp& stamp) {
    // The offset is local minus UTC, so it is taken off: 03:20:00 at +60 minutes is 12000 - 3600 =
    // 8400 seconds into the UTC day.
    return DaysFromCivil(stamp.year, stamp.month, stamp.day) * kDaySeconds + stamp.hour * 3600LL +
           stamp.minute * 60LL + stamp.second - stamp.offsetMinutes * 60LL;
}

bool ParseIsoTime(const CString& value, long long& utcSeconds) {
    const std::string text = value.GetString();
    LocalStamp stamp;
    int offsetHours = 0;
    int offsetMinutes = 0;
    // The length is tested first, so the fixed positions read after it exist.
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || (text[19] != '+' && text[19] != '-') ||
        text[22] != ':' || !Digits(text, 0, 4, stamp.year) || !Digits(text, 5, 2, stamp.month) ||
        !Digits(text, 8, 2, stamp.day) || !Digits(text, 11, 2, stamp.hour) ||
        !Digits(text, 14, 2, stamp.minute) || !Digits(text, 17, 2, stamp.second) ||
        !Digits(text, 20, 2, offsetHours) || !Digits(text, 23, 2, offsetMinutes))
        return false;
    // Second 60 admits a leap second, which SecondsOf counts as the first second of the next
    // minute.
    if (stamp.month < 1 || stamp.month > 12 || stamp.day < 1 || stamp.day > 31 || stamp.hour > 23 ||
        stamp.minute > 59 || stamp.second > 60 || offsetHours > 14 || offsetMinutes > 59)
        return false;
    // The sign covers hours and minutes together: "-01:30" is -90, not -30.
    stamp.offsetMinutes = (offsetHours * 60 + offsetMinutes) * (text[19] == '-' ? -1 : 1);
    utcSeconds = SecondsOf(stamp);
    return true;
}
