/*
 * Judges paths and names by their text alone, keeping no state between calls. The two path scans
 * move a whole character at a time and cut the text into segments at separators. The name tests
 * read fixed positions, so each checks the length before it indexes. EngineNameFor and
 * IsCopyTempName share one 12-character layout and must change together.
 */
#include "update/copy/CopyRules.h"

#include "framework/CodePage.h"

namespace {

// In a double-byte code page the second byte of a character can equal a backslash, so position
// must be the start of a character and only a one-byte character counts.
bool IsSeparatorAt(const CString& text, int position) {
    if (CharacterLengthAt(text.GetString(), text.GetLength(), position) != 1)
        return false;
    return text[position] == '\\' || text[position] == '/';
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool LeavesFolder(const CString& relative) {
    int depth = 0;
    int segmentStart = 0;
    const int length = relative.GetLength();
    for (int position = 0; position <= length;) {
        const bool atEnd = position == length;
        if (atEnd || IsSeparatorAt(relative, position)) {
            const CString segment = relative.Mid(segmentStart, position - segmentStart);
            if (segment == "..")
                --depth;
            else if (!segment.IsEmpty() && segment != ".")
                ++depth;
            // Tested after each segment, not at the end: "..\a" ends at depth 0 but has already
            // climbed out. "a\..\b" goes 1, 0, 1 and stays inside.
            if (depth < 0)
                return true;
            if (atEnd)
                break;
            segmentStart = position + 1;
            position += 1;
        } else {
            position += CharacterLengthAt(relative.GetString(), length, position);
        }
    }
    return false;
}

bool HasRelativeStep(const CString& entry) {
    int segmentStart = 0;
    const int length = entry.GetLength();
    // Runs to position == length so that the last segment is tested too. Whole segments are
    // compared, so "a..b" passes.
    for (int position = 0; position <= length;) {
        if (position < length && !IsSeparatorAt(entry, position)) {
            position += CharacterLengthAt(entry.GetString(), length, position);
            continue;
        }
        if (position < length && entry[position] == '/')
            return true;
        const CString segment = entry.Mid(segmentStart, position - segmentStart);
        if (segment == "." || segment == "..")
            return true;
        segmentStart = position + 1;
        position += 1;
    }
    return false;
}

namespace {

CString EngineNameFor(unsigned long processId, const char* suffix) {
    static const char kHex[] = "0123456789abcdef";
    char name[] = "~ldr0000";
    for (int i = 0; i < 4; ++i)
        name[7 - i] = kHex[(processId >> (4 * i)) & 0xF];
    return CString(name) + suffix;
}

// Needs a name of at least 12 characters and a lower-case suffix of four.
bool HasSuffix(const CString& name, const char* suffix) {
    for (int i = 0; i < 4; ++i) {
        if (AsciiLower(name[8 + i]) != suffix[i])
            return false;
    }
    return true;
}

} // namespace

CString CopyTempNameFor(unsigned long processId) {
    return EngineNameFor(processId, ".tmp");
}

CString AsideNameFor(unsigned long processId) {
    return EngineNameFor(processId, ".old");
}

bool IsCopyTempName(const CString& name) {
    // Four characters each for prefix, digits and suffix. This is stricter than kCopyTempPattern,
    // which also finds "~ldr00zz.tmp".
    if (name.GetLength() != 12)
        return false;
    const char* prefix = "~ldr";
    for (int i = 0; i < 4; ++i) {
        if (AsciiLower(name[i]) != prefix[i])
            return false;
        const char digit = AsciiLower(name[4 + i]);
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f')))
            return false;
    }
    return HasSuffix(name, ".tmp") || HasSuffix(name, ".old");
}

bool IsAsideName(const CString& name) {
    // The order matters: the first test ensures the length HasSuffix relies on.
    return IsCopyTempName(name) && HasSuffix(name, ".old");
}

bool IsLauncherOwnName(const CString& name) {
    // The dot keeps these names apart from the temporary ones, which have a hex digit there.
    const char* prefix = "~ldr.";
    if (name.GetLength() < 5)
        return false;
    for (int i = 0; i < 5; ++i) {
        if (AsciiLower(name[i]) != prefix[i])
            return false;
    }
    return true;
}
