#include "update/copy/NameMatch.h"

#include "framework/CodePage.h"

#include <vector>

namespace {

char AsciiUpper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// A name as characters (one or two bytes each), so that "?" takes a whole
// double-byte character and a trail byte never matches on its own.
std::vector<CString> Characters(const CString& text) {
    std::vector<CString> characters;
    for (int at = 0; at < text.GetLength();) {
        const int length = CharacterLengthAt(text.GetString(), text.GetLength(), at);
        characters.push_back(text.Mid(at, length));
        at += length;
    }
    return characters;
}

bool SameCharacter(const CString& left, const CString& right) {
    if (left.GetLength() != right.GetLength())
        return false;
    if (left.GetLength() == 1)
        return AsciiUpper(left[0]) == AsciiUpper(right[0]);
    return left == right;
}

// The classic walk with one remembered star: linear in practice, and never
// recursive however many stars a pattern holds.
bool Matches(const std::vector<CString>& pattern, const std::vector<CString>& name) {
    size_t p = 0;
    size_t n = 0;
    size_t starAt = pattern.size();
    size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == "*") {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == "?" || SameCharacter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt != pattern.size()) {
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == "*")
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesSearchPattern(const CString& pattern, const CString& name) {
    if (pattern == "*.*")
        return true;
    const std::vector<CString> characters = Characters(name);
    std::vector<CString> wanted = Characters(pattern);
    if (Matches(wanted, characters))
        return true;
    // "name.*" also finds "name" itself: an extension of nothing.
    const size_t count = wanted.size();
    if (count >= 2 && wanted[count - 2] == "." && wanted[count - 1] == "*") {
        wanted.resize(count - 2);
        return Matches(wanted, characters);
    }
    return false;
}

bool ListedBefore(const CString& left, const CString& right) {
    const int length = left.GetLength() < right.GetLength() ? left.GetLength() : right.GetLength();
    for (int i = 0; i < length; ++i) {
        const unsigned char l = static_cast<unsigned char>(AsciiUpper(left[i]));
        const unsigned char r = static_cast<unsigned char>(AsciiUpper(right[i]));
        if (l != r)
            return l < r;
    }
    return left.GetLength() < right.GetLength();
}
