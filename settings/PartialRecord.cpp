/*
 * Writes and reads a record of exactly five lines: a marker, then hash, size, ETag and
 * Last-Modified in that fixed order, each line ended by CR LF. Both directions apply the same
 * checks to the hash and the two server values, so text that was written can be read again.
 */
#include "settings/PartialRecord.h"

#include "settings/RecordFields.h"

#include <string>

namespace {

constexpr char kMarker[] = "loader partial download 1";
constexpr char kHashKey[] = "sha256=";
constexpr char kSizeKey[] = "size=";
constexpr char kEtagKey[] = "etag=";
constexpr char kModifiedKey[] = "lastmodified=";
// The value of line when it is key's line.
bool ValueOf(const std::string& line, const char* key, std::string& value) {
    // A line shorter than key does not match, and nothing after the key gives an empty value:
    // "etag=" reads as an empty ETag.
    const size_t length = std::char_traits<char>::length(key);
    if (line.compare(0, length, key) != 0)
        return false;
    value = line.substr(length);
    return true;
}

} // namespace

CString PartialRecordText(const PartialRecord& record) {
    const std::string etag = record.etag.GetString();
    const std::string modified = record.lastModified.GetString();
    // A line break inside a server value would add a line and shift what follows it, so such a
    // record gets no text at all.
    if (!IsSha256(record.sha256.GetString()) || HasControlCharacter(etag) ||
        HasControlCharacter(modified))
        return CString();
    const std::string text = std::string(kMarker) + "\r\n" + kHashKey + record.sha256.GetString() +
                             "\r\n" + kSizeKey + std::to_string(record.size) + "\r\n" + kEtagKey +
                             etag + "\r\n" + kModifiedKey + modified + "\r\n";
    return text.c_str();
}

bool ParsePartialRecord(const CString& text, PartialRecord& record) {
    const std::string all = text.GetString();
    // Every line whole, the last one too.
    std::string lines[5];
    size_t at = 0;
    for (std::string& line : lines) {
        const size_t end = all.find("\r\n", at);
        if (end == std::string::npos)
            return false;
        line = all.substr(at, end - at);
        at = end + 2;
    }
    // After five lines, at must stand at the very end; anything behind the last line break refuses
    // the record.
    if (at != all.size() || lines[0] != kMarker)
        return false;
    std::string hash;
    std::string size;
    std::string etag;
    std::string modified;
    // Filled aside and copied only at the end, so the caller's record stays as it was when a later
    // field fails.
    PartialRecord read;
    if (!ValueOf(lines[1], kHashKey, hash) || !IsSha256(hash) ||
        !ValueOf(lines[2], kSizeKey, size) || !ParseSize(size, read.size) ||
        !ValueOf(lines[3], kEtagKey, etag) || HasControlCharacter(etag) ||
        !ValueOf(lines[4], kModifiedKey, modified) || HasControlCharacter(modified))
        return false;
    read.sha256 = hash.c_str();
    read.etag = etag.c_str();
    read.lastModified = modified.c_str();
    record = read;
    return true;
}
