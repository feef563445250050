/*
 * Keeps one number per signing key in a one-line text file whose path is the key file's path with
 * a suffix added. Reading takes an absent file as 0 but refuses one that is damaged or unreadable,
 * so damage does not pass for a fresh start. Writing and parsing share one prefix, so a line
 * written here can be read back. The record of a new key is only created, never laid over one that
 * exists.
 */
#include "tools/pack/publish/SequenceRecord.h"

#include "settings/SettingValues.h"
#include "system/FileInfo.h"
#include "system/OwnerOnlyFile.h"
#include "system/TextFile.h"
#include "tools/pack/base/Output.h"

#include <windows.h>

namespace {

const char kRecordSuffix[] = ".sequence";
const char kRecordPrefix[] = "sequence=";
// The array's size less its terminating zero: 10 - 1 = 9 characters.
const int kRecordPrefixLength = static_cast<int>(sizeof(kRecordPrefix) - 1);

CString RecordText(unsigned long long sequence) {
    return kRecordPrefix + FormatSequence(sequence) + "\r\n";
}

// The sequence of a record's text: "sequence=N", a line end allowed.
bool ParseRecord(CString text, unsigned long long& sequence) {
    // Takes off at most one \n and then one \r, in that order because \n stands last:
    // "sequence=7\r\n" becomes "sequence=7".
    for (const char end : {'\n', '\r'})
        if (!text.IsEmpty() && text[text.GetLength() - 1] == end)
            text = text.Left(text.GetLength() - 1);
    return text.Left(kRecordPrefixLength) == kRecordPrefix &&
           ParseSequence(text.Mid(kRecordPrefixLength), sequence);
}

} // namespace

CString SequenceRecordPath(const CString& keyFile) {
    return keyFile + kRecordSuffix;
}

bool ReadSequenceRecord(const CString& keyFile, unsigned long long& sequence, CString& error) {
    const CString path = SequenceRecordPath(keyFile);
    sequence = 0;
    // Only a file that is not found counts as no record; denied access or a missing folder goes on
    // to the read below.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND)
        return true;
    CString text;
    // Cleared so that a failed read which sets no system error leaves 0 here; the message then
    // says the file is too large.
    SetLastError(0);
    const bool read = ReadWholeFile(path, 256, text);
    const DWORD readError = GetLastError();
    if (read && ParseRecord(text, sequence))
        return true;
    // Going back to 0 would let the share decide: the publisher does.
    error = "the sequence record " + path +
            (read ? CString(" holds no sequence")
                  : " cannot be read: " +
                        (readError != 0 ? SystemReason(readError) : CString("it is too large"))) +
            "; it should hold one line, " + kRecordPrefix +
            "N, N the highest sequence ever signed with " + keyFile +
            " (as publish, rollout and rollback printed it): restore it, or write that line into "
            "it";
    return false;
}

bool WriteSequenceRecord(const CString& keyFile, unsigned long long sequence, CString& error) {
    const CString path = SequenceRecordPath(keyFile);
    if (ReplaceOwnerOnlyFile(path, RecordText(sequence)))
        return true;
    error = "writing the sequence record " + path + " failed: " + SystemReason(GetLastError());
    return false;
}

bool StartSequenceRecord(const CString& keyFile, CString& error) {
    const CString path = SequenceRecordPath(keyFile);
    if (WriteNewOwnerOnlyFile(path, RecordText(0)))
        return true;
    // Saved before KindOf, whose own system calls may change it.
    const DWORD writeError = GetLastError();
    if (KindOf(path) == PathKind::File)
        return true;
    error = "writing the sequence record " + path + " failed: " + SystemReason(writeError);
    return false;
}
