/*
 * Connects the record's text form with its file in the install folder. Reading separates a record
 * that does not exist from one that exists but cannot be used, and hands out an empty record in
 * both cases. Writing formats the text first, so a record that cannot be expressed leaves the file
 * on disk untouched.
 */
#include "settings/DeliveredSettings.h"

#include "system/PathStrings.h"
#include "system/TextFile.h"

#include <windows.h>

const char kDeliveredRecordName[] = "~ldr.delivered";

namespace {

// A line is about 100 bytes: room for far more files than any package holds.
constexpr int kDeliveredRecordLimit = 64 * 1024 * 1024;

CString RecordOf(const CString& installFolder) {
    return JoinPath(installFolder, kDeliveredRecordName);
}

} // namespace

DeliveredRead ReadDeliveredRecord(const CString& installFolder, DeliveredRecord& record) {
    record = DeliveredRecord();
    const CString path = RecordOf(installFolder);
    const DWORD attributes = GetFileAttributesA(path);
    // Just the two not-found errors mean that there is no record; another error, such as denied
    // access, leaves that open and counts as unusable.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? DeliveredRead::Missing
                   : DeliveredRead::Unusable;
    }
    CString text;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !ReadWholeFile(path, kDeliveredRecordLimit, text) || !ParseDeliveredRecord(text, record)) {
        // Parsing may have filled part of the record before it failed; the caller must not act on
        // that part.
        record = DeliveredRecord();
        return DeliveredRead::Unusable;
    }
    return DeliveredRead::Read;
}

bool WriteDeliveredRecord(const CString& installFolder, const DeliveredRecord& record) {
    const CString text = FormatDeliveredRecord(record);
    if (text.IsEmpty())
        return false;
    const CString path = RecordOf(installFolder);
    if (!ReplaceFileInOneStep(path, text))
        return false;
    // The result is ignored: a record that stays visible is still written.
    SetFileAttributesA(path, FILE_ATTRIBUTE_HIDDEN);
    return true;
}

bool RemoveDeliveredRecord(const CString& installFolder) {
    const CString path = RecordOf(installFolder);
    if (DeleteFileA(path))
        return true;
    // A record that was already gone counts as removed.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
