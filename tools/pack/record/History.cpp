/*
 * Reads and writes an update folder's history, a text file of CRLF-ended lines, one id each, with
 * an optional sequence line last, and keeps one signature file per id in a subfolder. UsableId
 * guards the reading side: ReadHistory passes lines through it before they become ids, while
 * WriteHistory writes what it is given. Paths are joined by plain concatenation, so update must
 * end in a backslash.
 */
#include "tools/pack/record/History.h"

#include "settings/SettingValues.h"
#include "settings/SettingsFile.h"
#include "system/FileInfo.h"
#include "system/TextFile.h"
#include "tools/pack/base/Package.h"

#include <windows.h>

#include <algorithm>
#include <string>

const char kKeptSignaturesFolder[] = "loader-pack.signed";

namespace {

const char kSequencePrefix[] = "sequence=";
const int kSequencePrefixLength = static_cast<int>(sizeof(kSequencePrefix) - 1);

bool StartsWithSequence(const CString& line) {
    return line.Left(kSequencePrefixLength) == kSequencePrefix;
}

} // namespace

bool UsableId(const CString& id) {
    // Refusing the empty id first also makes the first and last character reads at the end valid.
    if (id.IsEmpty() || id.GetLength() > 200 || id == kNoValue || id == "." || id == "..")
        return false;
    for (int i = 0; i < id.GetLength(); ++i) {
        const char ch = id[i];
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters.
        if (static_cast<unsigned char>(ch) < 32 ||
            std::string("\\/:*?\"<>|;,").find(ch) != std::string::npos)
            return false;
    }
    // The history's sequence line, and the kept signatures' folder.
    if (StartsWithSequence(id) || lstrcmpiA(id, kKeptSignaturesFolder) == 0)
        return false;
    // Windows drops trailing dots and spaces from a name, so "1.2." would reach the folder "1.2".
    return id[id.GetLength() - 1] != '.' && id[id.GetLength() - 1] != ' ' && id[0] != ' ';
}

History ReadHistory(const CString& update) {
    History history;
    CString text;
    // An unreadable file gives the same result as none: no ids and sequence 0.
    if (!ReadWholeFile(update + kHistoryName, 64 * 1024, text))
        return history;
    int start = 0;
    while (start < text.GetLength()) {
        int end = start;
        while (end < text.GetLength() && text[end] != '\n')
            ++end;
        CString line = text.Mid(start, end - start);
        if (!line.IsEmpty() && line[line.GetLength() - 1] == '\r')
            line = line.Left(line.GetLength() - 1);
        unsigned long long sequence = 0;
        if (StartsWithSequence(line)) {
            // The highest sequence wins: lines with 5 and then 3 give 5.
            if (ParseSequence(line.Mid(kSequencePrefixLength), sequence))
                history.sequence = std::max(history.sequence, sequence);
        } else if (UsableId(line) && IsFolder(update + line)) {
            history.ids.push_back(line.GetString());
        }
        start = end + 1;
    }
    return history;
}

bool WriteHistory(const CString& update, const History& history) {
    std::string text;
    for (const std::string& id : history.ids)
        text += id + "\r\n";
    // Zero is left out, since ReadHistory starts from 0 anyway.
    if (history.sequence != 0)
        text +=
            kSequencePrefix + std::string(FormatSequence(history.sequence).GetString()) + "\r\n";
    return ReplaceFileInOneStep(update + kHistoryName, text.c_str());
}

CString KeptSignaturePath(const CString& update, const CString& id) {
    return update + kKeptSignaturesFolder + "\\" + id + ".sig";
}

bool KeepSignature(const CString& update, const CString& id, const CString& signatureFile) {
    const CString folder = update + kKeptSignaturesFolder;
    // The folder exists from the second signature on, so that error counts as success.
    if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    return ReplaceFileInOneStep(KeptSignaturePath(update, id), signatureFile);
}

unsigned long RemoveKeptSignature(const CString& update, const CString& id) {
    if (DeleteFileA(KeptSignaturePath(update, id)))
        return 0;
    // A missing path means that the signatures' folder itself was never made, which is as good as
    // a missing file.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
}
