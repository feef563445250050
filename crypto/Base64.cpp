/*
 * Turns bytes into padded Base64 text and back, three bytes to four characters by way of a 24-bit
 * value. Encoding fills the missing bytes of a short last group with zero bits and marks them with
 * '='. Decoding trims blanks at the ends, then checks and converts group by group, so bytes may
 * already hold the earlier groups when a later one fails.
 */
#include "crypto/Base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char ch) {
    if (ch >= 'A' && ch <= 'Z')
        return ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9')
        return ch - '0' + 52;
    if (ch == '+')
        return 62;
    if (ch == '/')
        return 63;
    return -1;
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

} // namespace

CString Base64Encode(const Bytes& bytes) {
    CString text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The two bytes 4D 61 give 0x4D6100, which splits into 19, 22, 4 and a missing fourth:
        // "TWE=".
        const unsigned value =
            (static_cast<unsigned>(bytes[i]) << 16) |
            (i + 1 < bytes.size() ? static_cast<unsigned>(bytes[i + 1]) << 8 : 0) |
            (i + 2 < bytes.size() ? bytes[i + 2] : 0u);
        text += kAlphabet[(value >> 18) & 63];
        text += kAlphabet[(value >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[value & 63] : '=';
    }
    return text;
}

bool Base64Decode(const CString& text, Bytes& bytes) {
    int start = 0;
    int end = text.GetLength();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    // Empty or all-blank text passes here with zero groups and decodes to no bytes.
    if ((end - start) % 4 != 0)
        return false;
    bytes.clear();
    for (int i = start; i < end; i += 4) {
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char ch = text[i + j];
            // Padding counts only in the last two places of the last group; elsewhere '=' reaches
            // ValueOf and gets -1.
            if (ch == '=' && i + 4 == end && j >= 2) {
                values[j] = 0;
                ++padding;
                continue;
            }
            // Nothing but '=' may follow a '=', so "TW=E" fails.
            if (padding > 0)
                return false;
            values[j] = ValueOf(ch);
            if (values[j] < 0)
                return false;
        }
        const unsigned value =
            (static_cast<unsigned>(values[0]) << 18) | (static_cast<unsigned>(values[1]) << 12) |
            (static_cast<unsigned>(values[2]) << 6) | static_cast<unsigned>(values[3]);
        bytes.push_back(static_cast<unsigned char>(value >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<unsigned char>(value >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<unsigned char>(value));
    }
    return true;
}
