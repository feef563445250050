/*
 * Turns a delivered record into lines of text and back. The writer puts out the section, the id,
 * then files, folders and left files; the reader insists on the section and the id first but takes
 * the other lines in any order. Both directions apply the same path check and id limits, and both
 * refuse the whole record over a single bad entry.
 */
#include "settings/DeliveredRecord.h"

#include "settings/RecordFields.h"
#include "settings/SettingsFile.h"

#include <string>

namespace {

constexpr char kSection[] = "[delivered]";
constexpr char kIdKey[] = "verid=";
constexpr char kFileKey[] = "file=";
constexpr char kFolderKey[] = "folder=";
constexpr char kLeftKey[] = "left=";

// A text shorter than the prefix simply compares unequal.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Call it only after StartsWith has said yes: substr throws when the text is shorter than the
// prefix.
std::string After(const std::string& text, const char* prefix) {
    return text.substr(std::char_traits<char>::length(prefix));
}

// Walks the path step by step between backslashes. "data\maps\a.bin" passes; "data\..\a.bin" fails
// at its second step and "data\\a.bin" at the empty one. The colon test refuses drives as well as
// stream names.
bool IsRecordable(const std::string& path) {
    if (path.empty() || HasControlCharacter(path) || path.find(':') != std::string::npos ||
        path.find('/') != std::string::npos || path.front() == '\\' || path.back() == '\\')
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        // For the last step end is npos, and the count is then large enough for substr to run to
        // the end of the path.
        const std::string step = path.substr(start, end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// "<size> <sha256> <path>": the path last, as it may hold blanks.
bool ParseFileValue(const std::string& value, DeliveredFile& file) {
    std::string hash;
    std::string path;
    if (!ParseSizeHashAndRest(value, file.size, hash, path) || !IsRecordable(path))
        return false;
    file.sha256 = hash.c_str();
    file.path = path.c_str();
    return true;
}

// Checks before it appends, so text is unchanged on false. A line reads like "file=12 <sha256>
// data\a.bin".
bool AddFileLine(CString& text, const char* key, const DeliveredFile& file) {
    if (!IsRecordablePath(file.path) || !IsSha256(file.sha256.GetString()))
        return false;
    text += CString(key) + std::to_string(file.size).c_str() + " " + file.sha256 + " " + file.path +
            "\r\n";
    return true;
}

} // namespace

bool IsRecordablePath(const CString& path) {
    // Built with the explicit length, so a zero byte inside the path does not hide what follows it
    // from the check.
    return IsRecordable(std::string(path.GetString(), static_cast<size_t>(path.GetLength())));
}

CString FormatDeliveredRecord(const DeliveredRecord& record) {
    const std::string id = record.versionId.GetString();
    // An empty text is the failure result throughout; a valid record is never empty, as it has at
    // least the section and id lines.
    if (id.empty() || id.size() > static_cast<size_t>(kVersionIdLimit) || HasControlCharacter(id))
        return CString();
    CString text = CString(kSection) + "\r\n" + kIdKey + record.versionId + "\r\n";
    for (const DeliveredFile& file : record.files)
        if (!AddFileLine(text, kFileKey, file))
            return CString();
    for (const CString& folder : record.folders) {
        if (!IsRecordablePath(folder))
            return CString();
        text += CString(kFolderKey) + folder + "\r\n";
    }
    for (const DeliveredFile& file : record.left)
        if (!AddFileLine(text, kLeftKey, file))
            return CString();
    return text;
}

// After false, record may still hold the lines read before the bad one, so a caller must discard
// it.
bool ParseDeliveredRecord(const CString& text, DeliveredRecord& record) {
    record = DeliveredRecord();
    const std::string all(text.GetString(), static_cast<size_t>(text.GetLength()));
    size_t start = 0;
    bool sectionSeen = false;
    bool idSeen = false;
    while (start < all.size()) {
        const size_t end = all.find('\n', start);
        // A last line without its end was cut short: the record is not whole.
        if (end == std::string::npos)
            return false;
        std::string line = all.substr(start, end - start);
        start = end + 1;
        // A line may end in a line feed alone; the carriage return is optional.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        DeliveredFile file;
        if (!sectionSeen) {
            if (line != kSection)
                return false;
            sectionSeen = true;
        } else if (!idSeen) {
            const std::string id = StartsWith(line, kIdKey) ? After(line, kIdKey) : std::string();
            if (id.empty() || id.size() > static_cast<size_t>(kVersionIdLimit) ||
                HasControlCharacter(id))
                return false;
            record.versionId = id.c_str();
            idSeen = true;
        } else if (StartsWith(line, kFileKey) && ParseFileValue(After(line, kFileKey), file)) {
            record.files.push_back(file);
        } else if (StartsWith(line, kLeftKey) && ParseFileValue(After(line, kLeftKey), file)) {
            record.left.push_back(file);
        } else if (StartsWith(line, kFolderKey) && IsRecordable(After(line, kFolderKey))) {
            record.folders.push_back(After(line, kFolderKey).c_str());
        } else {
            return false;
        }
    }
    // Reached without an id when the text is empty or holds the section line alone.
    if (!idSeen) {
        record = DeliveredRecord();
        return false;
    }
    return true;
}
