/*
 * Parses the text of single settings: numbers, update sources and ring lists. The number parsers
 * share one pattern: AllDigits bounds the length, ValueOf then converts without an overflow check,
 * a range test follows where there is one, and the output is set only on success. The list parsers
 * cut at separators, trim spaces and tabs, and drop what is left empty.
 */
#include "settings/SettingValues.h"

#include "framework/CodePage.h"

#include <string>

namespace {

// The limit is what keeps ValueOf from overflowing, so a caller that raises it must make sure the
// largest number still fits 64 bits.
bool AllDigits(const CString& text, int limit) {
    if (text.IsEmpty() || text.GetLength() > limit)
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// Only for text that AllDigits has passed: another character would be added in as if it were a
// digit.
unsigned long long ValueOf(const CString& digits) {
    unsigned long long value = 0;
    for (int i = 0; i < digits.GetLength(); ++i)
        value = value * 10 + static_cast<unsigned long long>(digits[i] - '0');
    return value;
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// Leaves bytes outside A to Z alone and does not depend on the locale.
char AsciiLower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool SameRing(const CString& left, const CString& right) {
    if (left.GetLength() != right.GetLength())
        return false;
    for (int i = 0; i < left.GetLength(); ++i) {
        if (AsciiLower(left[i]) != AsciiLower(right[i]))
            return false;
    }
    return true;
}

} // namespace

bool ParseSequence(const CString& text, unsigned long long& sequence) {
    // Eighteen digits end at 999999999999999999, far below kUnreadableSequence, so no sequence
    // that parses can be mistaken for that mark.
    if (!AllDigits(text, 18))
        return false;
    sequence = ValueOf(text);
    return true;
}

CString FormatSequence(unsigned long long sequence) {
    return std::to_string(sequence).c_str();
}

bool ParsePrefetchSeconds(const CString& text, unsigned long& seconds) {
    // Leading zeros are still a number; nine digits cannot overflow.
    if (!AllDigits(text, 9))
        return false;
    // The range is tested on the wide value before it is narrowed: "0010" gives 10, while "9" and
    // "86401" are refused and leave seconds alone.
    const unsigned long long value = ValueOf(text);
    if (value < kPrefetchMinSeconds || value > kPrefetchMaxSeconds)
        return false;
    seconds = static_cast<unsigned long>(value);
    return true;
}

bool ParseWebTimeoutSeconds(const CString& text, unsigned long& seconds) {
    if (!AllDigits(text, 9))
        return false;
    const unsigned long long value = ValueOf(text);
    // "0" and "61" are refused, and seconds then keeps the caller's value.
    if (value < kWebTimeoutMinSeconds || value > kWebTimeoutMaxSeconds)
        return false;
    seconds = static_cast<unsigned long>(value);
    return true;
}

bool IsWebSourceText(const CString& text) {
    for (const char* scheme : {"http://", "https://"}) {
        int i = 0;
        while (scheme[i] != '\0' && i < text.GetLength() && AsciiLower(text[i]) == scheme[i])
            ++i;
        if (scheme[i] == '\0')
            return true;
    }
    return false;
}

std::vector<UpdateSourceText> SplitUpdateSources(const CString& value) {
    std::vector<UpdateSourceText> sources;
    // The web test sees the value untrimmed here, so one that starts with a blank counts as a
    // folder.
    if (value.Find("|") < 0) {
        if (!value.IsEmpty())
            sources.push_back({IsWebSourceText(value), value});
        return sources;
    }
    // By characters: in a double-byte code page "|" may be a trail byte.
    int start = 0;
    // Runs one step past the last byte, so that the end of the value closes the last source as a
    // "|" would. "a | b" is cut at 2 and at 5, which gives "a" and "b"; the empty piece in "a||b"
    // is dropped.
    for (int i = 0; i <= value.GetLength();) {
        if (i < value.GetLength() && value[i] != '|') {
            i += CharacterLengthAt(value.GetString(), value.GetLength(), i);
            continue;
        }
        int first = start;
        int last = i;
        while (first < last && IsBlank(value[first]))
            ++first;
        while (last > first && IsBlank(value[last - 1]))
            --last;
        if (last > first) {
            const CString text = value.Mid(first, last - first);
            sources.push_back({IsWebSourceText(text), text});
        }
        start = i + 1;
        ++i;
    }
    return sources;
}

bool ParseRolloutPercent(const CString& text, int& percent) {
    // Leading zeros are still an integer; nine digits cannot overflow.
    if (!AllDigits(text, 9) || ValueOf(text) > 100)
        return false;
    // At most 100 by now, so it fits an int; "007" gives 7.
    percent = static_cast<int>(ValueOf(text));
    return true;
}

CStringArray SplitRings(const CString& rings) {
    CStringArray names;
    int start = 0;
    // Goes one past the end to close the last name: "beta, ;pilot" has the pieces "beta", a blank
    // and "pilot", and yields two names.
    for (int i = 0; i <= rings.GetLength(); ++i) {
        if (i < rings.GetLength() && rings[i] != ';' && rings[i] != ',')
            continue;
        int first = start;
        int last = i;
        while (first < last && IsBlank(rings[first]))
            ++first;
        while (last > first && IsBlank(rings[last - 1]))
            --last;
        if (last > first)
            names.Add(rings.Mid(first, last - first));
        start = i + 1;
    }
    return names;
}

bool RingsName(const CString& rings, const CString& ring) {
    const CStringArray names = SplitRings(rings);
    for (int i = 0; i < names.GetSize(); ++i) {
        // Names from SplitRings are not empty, and SameRing compares lengths first, so an empty
        // ring finds no match.
        if (SameRing(names[i], ring))
            return true;
    }
    return false;
}
