#pragma once
// The status record a launcher keeps for its install, for the publisher to
// see the whole fleet: one [status] section of key=value lines. What a record
// says, when it must be written again, and the times in it; nothing here
// touches the system.

#include "framework/CString.h"

// How the last start went for the update.
enum class StatusOutcome {
    Current,     // the ids are equal
    Updated,     // a run landed whole and was recorded
    Pending,     // a run did not complete and repeats at the next start
    Refused,     // the package did not verify against the installed key
    Unreachable, // the package's id could not be read
    NotWritable, // the install folder cannot be written by this user
    Waiting,     // the package's rings or rollout do not admit this PC yet
    Blocked,     // a required package's run did not complete: the program was not started
};
// "current", "updated", "pending", "refused", "unreachable", "not-writable",
// "waiting", "blocked".
const char* OutcomeName(StatusOutcome outcome);
// False for a name that is none of them.
bool OutcomeNamed(const CString& name, StatusOutcome& outcome);

struct StatusRecord {
    CString computer;
    CString user;
    CString launcher; // its full path
    CString launcherVersion;
    CString windows; // major.minor.build
    CString installed;
    CString package; // the package's id as seen, or "none"
    CString updatePath;
    // The source this start used: a folder or a web address; empty when none answered.
    CString source;
    CString ring; // the PC's "ring"; empty when it names none
    StatusOutcome outcome = StatusOutcome::Current;
    CString reason; // one line; empty but for the failing outcomes
    int failures =
        0;           // runs in a row that did not complete for this package id (pending or blocked)
    int retries = 0; // this start's copy steps tried again past a brief lock
    // Files a package with prune was to remove that stay for a later start
    // (held by another program); written only when there are any.
    int left = 0;
    CString lastStart;
    CString lastChange;
    unsigned long long freeMb = 0;
};

// A record is a few hundred bytes; a file larger than this is not one, and
// is not read.
const int kStatusRecordLimit = 16 * 1024;

// Lines end in CR LF; line breaks inside values become blanks.
CString FormatStatusRecord(const StatusRecord& record);
// False when text is not a whole record: no [status] section, no computer,
// an unknown outcome or a start time that cannot be read.
bool ParseStatusRecord(const CString& text, StatusRecord& record);

// Whether a start time lies more than a day ahead of now: no PC's clock is
// that far off, so such a record is not believed about when it was written.
bool StartIsAhead(long long startSeconds, long long nowSeconds);

// A value of a record as a terminal may show it: every control byte (below
// 0x20, and 0x7F) becomes '?', so no record moves the cursor, clears a line or
// sends an escape sequence. No trail byte of a double-byte code page lies in
// that range, so no character is cut.
CString PrintableValue(const CString& value);

// A record is written again only when something other than its start time,
// free space and change time differs, or when the one written is a day old:
// a PC where nothing happens writes once a day. previous may be null (none,
// or none that could be read).
bool StatusNeedsWrite(const StatusRecord* previous, const StatusRecord& next, long long nowSeconds);

// Fills next's failures and last change from previous (which may be null):
// failures count on while the same package stays pending; the change time is
// the start's own unless nothing but the times changed.
void CarryStatusOver(const StatusRecord* previous, StatusRecord& next);

// A local time with its offset from UTC, as ISO 8601: "2026-12-17T03:20:00+01:00".
struct LocalStamp {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int offsetMinutes = 0; // local minus UTC
};
CString FormatIsoTime(const LocalStamp& stamp);
// Seconds since 1970-01-01 UTC; false for text that is not such a time.
bool ParseIsoTime(const CString& text, long long& utcSeconds);
long long SecondsOf(const LocalStamp& stamp);
