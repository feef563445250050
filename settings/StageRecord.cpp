/*
 * Writes and reads a stage's record as lines of text. StageRecordStart makes the section and id
 * lines, StagedFileLine makes one line for each file to follow them, and ParseStageRecord turns
 * the whole text back into values. Writer and reader share the key constants, so a changed key
 * changes for both at once.
 */
#include "settings/StageRecord.h"

#include "settings/RecordFields.h"
#include "settings/SettingsFile.h"

#include <string>

namespace {

constexpr char kSection[] = "[stage]";
constexpr char kIdKey[] = "verid=";
constexpr char kFileKey[] = "file=";
// "<size> <sha256> <path>": the path last, as it may hold blanks.
bool ParseFileValue(const std::string& value, StagedFileRecord& file) {
    std::string hash;
    std::string path;
    if (!ParseSizeHashAndRest(value, file.size, hash, path) || path.empty() ||
        HasControlCharacter(path))
        return false;
    file.sha256 = hash.c_str();
    file.path = path.c_str();
    return true;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

CString StageRecordStart(const CString& versionId) {
    return CString(kSection) + "\r\n" + kIdKey + versionId + "\r\n";
}

CString StagedFileLine(const StagedFileRecord& file) {
    const std::string path = file.path.GetString();
    // The path is tested as ParseFileValue tests it, so no line is written that the reader would
    // refuse for its path. A line break in a path would end the line early.
    if (path.empty() || HasControlCharacter(path) || !IsSha256(file.sha256.GetString()))
        return CString();
    return CString(kFileKey) + std::to_string(file.size).c_str() + " " + file.sha256 + " " +
           file.path + "\r\n";
}

StageRecord ParseStageRecord(const CString& text) {
    StageRecord record;
    bool idSeen = false;
    const std::string all(text.GetString(), static_cast<size_t>(text.GetLength()));
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find('\n', start);
        // A last line without its end was cut short.
        if (end == std::string::npos)
            break;
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        StagedFileRecord file;
        // Only the first id line counts, even when its value is refused: a later one matches
        // neither branch, just as the section line does.
        if (!idSeen && StartsWith(line, kIdKey)) {
            idSeen = true;
            const std::string id = line.substr(std::char_traits<char>::length(kIdKey));
            if (!HasControlCharacter(id))
                record.versionId = id.substr(0, kVersionIdLimit).c_str();
        } else if (StartsWith(line, kFileKey) &&
                   ParseFileValue(line.substr(std::char_traits<char>::length(kFileKey)), file)) {
            record.files.push_back(file);
        }
    }
    return record;
}
