#pragma once
// The text of the delivered record: what the package applied last placed in
// the install (each file's size and SHA-256 as placed, the folders packages
// made) and the files a removal had to leave for the next start. Text in,
// values out; settings/DeliveredSettings reads and writes the file.

#include "framework/CString.h"

#include <vector>

struct DeliveredFile {
    CString path; // relative to the install folder
    unsigned long long size = 0;
    CString sha256; // lower-case hexadecimal
};

struct DeliveredRecord {
    CString versionId;
    std::vector<DeliveredFile> files;
    std::vector<CString> folders;    // made by a package, relative to the install folder
    std::vector<DeliveredFile> left; // to be removed, while they still hold this content
};

// Whether path can stand in a record: relative, inside the install folder
// ("." and ".." steps, a drive or a root lead out), no control character.
bool IsRecordablePath(const CString& path);

// The record as text; empty when any of it cannot be recorded (an id or a
// path that cannot stand in it, a hash that is not one).
CString FormatDeliveredRecord(const DeliveredRecord& record);

// What text records. Only a record that is whole and well formed in every
// line is used: false for anything else (a line cut short, an unknown or
// malformed line, no id), which then removes nothing.
bool ParseDeliveredRecord(const CString& text, DeliveredRecord& record);
