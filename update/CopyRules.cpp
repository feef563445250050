/*
 * Takes paths apart and builds names purely on strings. The path functions walk from the start of
 * the string by CharacterLength, because a byte seen alone does not tell whether it is a character
 * or the second half of one. The temporary names are plain ASCII and are handled byte by byte.
 */
#include "update/CopyRules.h"

#include "framework/CodePage.h"

#include <cstring>

namespace {

int CharacterLength(const CString& text, int position) {
    // A lead byte at the very end counts as one byte, so a walk never steps past the end.
    return position + 1 < text.GetLength() && IsLeadByte(static_cast<unsigned char>(text[position]))
               ? 2
               : 1;
}

// Start of the last character, or -1 for the empty string.
int LastCharacterStart(const CString& text) {
    int last = -1;
    for (int position = 0; position < text.GetLength(); position += CharacterLength(text, position))
        last = position;
    return last;
}

bool IsSeparatorAt(const CString& text, int position, bool slashToo) {
    if (CharacterLength(text, position) != 1)
        return false;
    return text[position] == '\\' || (slashToo && text[position] == '/');
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool EndsInSeparator(const CString& path) {
    const int last = LastCharacterStart(path);
    return last >= 0 && IsSeparatorAt(path, last, false);
}

CString JoinName(const CString& folder, const CString& name) {
    CString result(folder);
    if (!EndsInSeparator(result))
        result += '\\';
    result += name;
    return result;
}

CString WithoutTrailingSeparator(const CString& path) {
    // Cutting one byte is enough: EndsInSeparator has shown that the last character is a
    // single-byte backslash.
    return EndsInSeparator(path) ? path.Left(path.GetLength() - 1) : path;
}

CString LastComponent(const CString& path) {
    const CString body = WithoutTrailingSeparator(path);
    int start = 0;
    for (int position = 0; position < body.GetLength();
         position += CharacterLength(body, position)) {
        if (IsSeparatorAt(body, position, false))
            start = position + 1;
    }
    // The start is found without the trailing backslash but applied to the full path: "C:\a\b\"
    // gives start 5 and the result "b\".
    return start == 0 ? path : path.Mid(start);
}

bool LeavesFolder(const CString& relative) {
    int depth = 0;
    int segmentStart = 0;
    const int length = relative.GetLength();
    // Runs up to and including length, so that the last segment is counted without a separator
    // after it.
    for (int position = 0; position <= length;) {
        const bool atEnd = position == length;
        if (atEnd || IsSeparatorAt(relative, position, true)) {
            const CString segment = relative.Mid(segmentStart, position - segmentStart);
            if (segment == "..")
                --depth;
            else if (!segment.IsEmpty() && segment != ".")
                ++depth;
            // Tested after each segment, so climbing out counts even if the path comes back:
            // "a\..\..\b" goes 1, 0, -1 and leaves, while "a\..\b" goes 1, 0, 1 and stays.
            if (depth < 0)
                return true;
            if (atEnd)
                break;
            segmentStart = position + 1;
            position += 1;
        } else {
            position += CharacterLength(relative, position);
        }
    }
    return false;
}

CString CopyTempNameFor(unsigned long processId) {
    static const char kHex[] = "0123456789abcdef";
    char name[] = "~ldr0000.tmp";
    for (int i = 0; i < 4; ++i)
        name[7 - i] = kHex[(processId >> (4 * i)) & 0xF];
    return name;
}

bool IsCopyTempName(const CString& name) {
    // Twelve is four bytes each of prefix, digits and suffix, which keeps every index below in
    // range.
    if (name.GetLength() != 12)
        return false;
    const char* prefix = "~ldr";
    const char* suffix = ".tmp";
    for (int i = 0; i < 4; ++i) {
        if (AsciiLower(name[i]) != prefix[i] || AsciiLower(name[8 + i]) != suffix[i])
            return false;
        const char digit = AsciiLower(name[4 + i]);
        // The search pattern's question marks match other characters too; this test turns away a
        // name such as "~ldrwxyz.tmp".
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f')))
            return false;
    }
    return true;
}
