/*
 * Strict checks and parsers for single record fields. They accept one spelling only, with no
 * signs, blanks or upper-case hash digits, and report failure by returning false.
 */
#include "settings/RecordFields.h"

namespace {

// The largest 64-bit number, 18446744073709551615, has 20 digits.
constexpr size_t kSizeDigitsLimit = 20;

} // namespace

bool HasControlCharacter(const std::string& text) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
    // below 0x20.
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
        // Tested before multiplying, as the product could wrap. With 1844674407370955161 read so
        // far, a 5 still fits, while a 6 lowers the bound to 1844674407370955160 and is refused.
        if (value > (~0ULL - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    size = value;
    return true;
}

bool ParseSizeHashAndRest(const std::string& value, unsigned long long& size, std::string& sha256,
                          std::string& rest) {
    const size_t sizeEnd = value.find(' ');
    if (sizeEnd == std::string::npos)
        return false;
    // For a size of "5" the blank is at 1 and the hash runs from 2 to 65, so the second blank must
    // be at 66. The rest may be empty.
    const size_t hashEnd = sizeEnd + 1 + kSha256Digits;
    if (hashEnd >= value.size() || value[hashEnd] != ' ')
        return false;
    sha256 = value.substr(sizeEnd + 1, kSha256Digits);
    rest = value.substr(hashEnd + 1);
    // sha256 and rest are already set here, so the outputs mean something only when the result is
    // true.
    return ParseSize(value.substr(0, sizeEnd), size) && IsSha256(sha256);
}
