#pragma once
// The text of the record kept beside a partial download: which content the
// kept bytes are the start of (its SHA-256 and size, as indexed) and what the
// server said of the file they came from (its ETag and Last-Modified). Text
// in, values out; update/web keeps the record and its bytes.

#include "framework/CString.h"

struct PartialRecord {
    CString sha256; // lower-case hexadecimal
    unsigned long long size = 0;
    CString etag;         // as the server sent it; may be empty
    CString lastModified; // as the server sent it; may be empty
};

// The record's text; empty when it cannot be recorded (a hash that is not
// one, a value with a control character).
CString PartialRecordText(const PartialRecord& record);

// False for anything but a whole record as PartialRecordText writes it: a
// write cut short, or a file that is no such record, vouches for nothing.
bool ParsePartialRecord(const CString& text, PartialRecord& record);
