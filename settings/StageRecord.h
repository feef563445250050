#pragma once
// The text of a stage's record: the id of the package its files were staged
// from, and each staged file's size and SHA-256 as it was staged. Text in,
// values out; settings/StageSettings reads and writes the file.

#include "framework/CString.h"

#include <vector>

struct StagedFileRecord {
    CString path; // below the stage's files folder, as the package names it
    unsigned long long size = 0;
    CString sha256; // lower-case hexadecimal
};

struct StageRecord {
    CString versionId; // empty when the text names none
    std::vector<StagedFileRecord> files;
};

// The text a record for versionId starts with, holding no file yet.
CString StageRecordStart(const CString& versionId);

// The line that records file, or empty when it cannot be recorded (a path
// with a control character, a hash that is not one).
CString StagedFileLine(const StagedFileRecord& file);

// What text records, its files in the order written. Lines that are not whole
// and well formed are passed over: a write cut short by the end of the
// process leaves a part of a line, which records nothing.
StageRecord ParseStageRecord(const CString& text);
