#include "settings/PartialRecord.h"

#include <string>

namespace {

constexpr char kMarker[] = "loader partial download 1";
constexpr char kHashKey[] = "sha256=";
constexpr char kSizeKey[] = "size=";
constexpr char kEtagKey[] = "etag=";
constexpr char kModifiedKey[] = "lastmodified=";
constexpr size_t kSha256Digits = 64;
constexpr size_t kSizeDigitsLimit = 20;

bool HasControlCharacter(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

bool IsSha256(const std::string& text) {
    if (text.size() != kSha256Digits)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool ParseSize(const std::string& text, unsigned long long& size) {
    if (text.empty() || text.size() > kSizeDigitsLimit)
        return false;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const unsigned long long digit = static_cast<unsigned long long>(c - '0');
        if (value > (~0ULL - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    size = value;
    return true;
}

// The value of line when it is key's line.
bool ValueOf(const std::string& line, const char* key, std::string& value) {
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
    if (at != all.size() || lines[0] != kMarker)
        return false;
    std::string hash;
    std::string size;
    std::string etag;
    std::string modified;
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
