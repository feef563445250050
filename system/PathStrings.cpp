/*
 * Splits, joins and compares ANSI paths as text, without asking the file system. Text is walked by
 * whole characters, because the second byte of a double-byte character can have the value of a
 * backslash. ScanCharacters does this walk for the functions that look for a backslash, and
 * FoldedPath does its own for comparing.
 */
#include "system/PathStrings.h"

#include "framework/CodePage.h"

#include <climits>
#include <cstring>

namespace {

// Start of the last character of text, and of its last backslash, or -1.
struct LastCharacters {
    int character = -1;
    int backslash = -1;
};

// Runs from the front, since a byte seen from the end does not tell whether it is half of a
// character. In code page 932 the bytes 83 5C are one character, so that 5C is no separator.
// Positions are byte offsets: "C:\a\" gives 4 for both.
LastCharacters ScanCharacters(const char* text, int length) {
    LastCharacters last;
    for (int position = 0; position < length;) {
        const int characterLength = CharacterLengthAt(text, length, position);
        last.character = position;
        if (characterLength == 1 && text[position] == '\\')
            last.backslash = position;
        position += characterLength;
    }
    return last;
}

LastCharacters ScanCharacters(const CString& text) {
    return ScanCharacters(text.GetString(), text.GetLength());
}

} // namespace

void SplitPath(const CString& path, CString& folder, CString& name) {
    const int backslash = ScanCharacters(path).backslash;
    // Without a backslash folder and name keep what they held, so callers pass them in empty.
    if (backslash < 0)
        return;
    folder = path.Left(backslash + 1);
    name = path.Mid(backslash + 1);
}

CString AddTrailingBackslash(const char* path) {
    CString result(path);
    // Empty stays empty, as a lone backslash would name the drive's root. JoinPath makes no such
    // exception.
    if (!result.IsEmpty() && !EndsInBackslash(result))
        result += '\\';
    return result;
}

CString JoinPath(const CString& folder, const CString& name) {
    CString result(folder);
    if (!EndsInBackslash(result))
        result += '\\';
    result += name;
    return result;
}

CString LastPathComponent(const CString& path) {
    // "C:\a\" gives "a". "C:\" has no backslash left once the last is cut, so it comes back whole.
    const int backslash = ScanCharacters(WithoutTrailingBackslash(path)).backslash;
    return backslash < 0 ? path : path.Mid(backslash + 1);
}

bool EndsInBackslash(const CString& path) {
    const LastCharacters last = ScanCharacters(path);
    // Empty text has -1 in both fields, so the first test is needed to make it false.
    return last.character >= 0 && last.character == last.backslash;
}

CString WithoutTrailingBackslash(const CString& path) {
    return EndsInBackslash(path) ? path.Left(path.GetLength() - 1) : path;
}

CString FoldedPath(const CString& path) {
    CString folded;
    const int length = path.GetLength();
    for (int position = 0; position < length;) {
        const int characterLength = CharacterLengthAt(path.GetString(), length, position);
        for (int i = 0; i < characterLength; ++i) {
            const char ch = path[position + i];
            // A byte of a double-byte character may fall within A to Z and must stay as it is, or
            // it would become another character.
            folded += characterLength == 1 && ch >= 'A' && ch <= 'Z'
                          ? static_cast<char>(ch - 'A' + 'a')
                          : ch;
        }
        position += characterLength;
    }
    return folded;
}

bool SamePath(const CString& left, const CString& right) {
    return left.GetLength() == right.GetLength() && FoldedPath(left) == FoldedPath(right);
}

bool RelativePath(const CString& path, const CString& folder, CString& relative) {
    const int length = folder.GetLength();
    // A path equal to the folder is refused, so relative is never set empty. With the folder
    // "C:\App\", "c:\app\x\y.txt" gives "x\y.txt".
    if (!EndsInBackslash(folder) || path.GetLength() <= length)
        return false;
    // The cut must fall where a character ends: EndsInBackslash of the cut
    // part tells, since folder ends in a whole backslash character.
    const CString head = path.Left(length);
    if (!EndsInBackslash(head) || !SamePath(head, folder))
        return false;
    relative = path.Mid(length);
    return true;
}

void CutAtLastBackslash(char* path) {
    const std::size_t length = std::strlen(path);
    const int backslash =
        ScanCharacters(path, length > INT_MAX ? INT_MAX : static_cast<int>(length)).backslash;
    // "C:\App\a.exe" becomes "C:\App". With no backslash, or only one at the very start, the
    // result is empty.
    path[backslash > 0 ? backslash : 0] = '\0';
}

CString ResolveAgainst(const CString& folder, const CString& path) {
    if (path.IsEmpty())
        return path;
    // "\a" and "C:a" count as absolute too and are returned unchanged; only other paths are joined
    // to folder.
    const bool absolute = path[0] == '\\' || (path.GetLength() >= 2 && path[1] == ':');
    return absolute ? path : JoinPath(folder, path);
}
