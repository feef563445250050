/*
 * Implements a byte string whose length fits an int and whose searches step by whole characters of
 * the code page. Added text is measured by CheckedLength before the storage changes, so a result
 * that is too long throws and leaves the string as it was. Find and Replace share
 * FindAtCharacterStart, while Left and Mid clamp their arguments and cut by bytes. GetBuffer opens
 * the storage for direct writing, and ReleaseBuffer must follow to set the real length.
 */
#include "framework/CString.h"

#include "framework/CodePage.h"

#include <climits>
#include <cstring>

namespace {

// Takes a wider type so that the sum of two int lengths can be tested before it is narrowed.
int CheckedLength(long long length) {
    if (length < 0 || length > INT_MAX)
        throw CInvalidArgException();
    return static_cast<int>(length);
}

int TextLength(const char* text) {
    return text == nullptr ? 0 : CheckedLength(static_cast<long long>(std::strlen(text)));
}

int Clamp(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

// First match at a character start at or after minPosition. scanFrom must be a character start
// not after minPosition, so the boundaries stay those counted from position 0.
int FindAtCharacterStart(const char* data, int length, const char* text, int textLength,
                         int scanFrom, int minPosition) {
    // Steps by whole characters, since a trail byte can equal an ordinary character. Positions
    // before minPosition are passed over but still set the boundaries. Empty text matches at once,
    // so Find gives 0 for it.
    for (int position = scanFrom; length - position >= textLength;
         position += CharacterLengthAt(data, length, position)) {
        if (position >= minPosition &&
            std::memcmp(data + position, text, static_cast<std::size_t>(textLength)) == 0)
            return position;
        if (position == length)
            break;
    }
    return -1;
}

bool EqualBytes(const CString& left, const char* right, int rightLength) {
    // Lengths are compared first, so memcmp stays within both texts and embedded zeros count as
    // ordinary bytes.
    return left.GetLength() == rightLength &&
           std::memcmp(left.GetString(), right == nullptr ? "" : right,
                       static_cast<std::size_t>(rightLength)) == 0;
}

} // namespace

CString::CString(const char* text) {
    Append(text, TextLength(text));
}

CString::CString(const char* text, int length) {
    // A negative length throws even for null text; null text with a positive length gives an empty
    // string.
    if (length < 0)
        throw CInvalidArgException();
    if (text != nullptr)
        Append(text, length);
}

CString& CString::operator=(const char* text) {
    m_data.assign(text == nullptr ? "" : text, static_cast<std::size_t>(TextLength(text)));
    return *this;
}

char CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength())
        throw CInvalidArgException();
    return m_data[static_cast<std::size_t>(index)];
}

void CString::Append(const char* text, int length) {
    // Tested before appending, so that GetLength can narrow the size to int without loss.
    CheckedLength(static_cast<long long>(GetLength()) + length);
    if (length > 0)
        m_data.append(text, static_cast<std::size_t>(length));
}

CString& CString::operator+=(const CString& text) {
    Append(text.GetString(), text.GetLength());
    return *this;
}

CString& CString::operator+=(const char* text) {
    Append(text, TextLength(text));
    return *this;
}

CString& CString::operator+=(char ch) {
    Append(&ch, 1);
    return *this;
}

int CString::Find(const char* text) const {
    return FindAtCharacterStart(GetString(), GetLength(), text == nullptr ? "" : text,
                                TextLength(text), 0, 0);
}

int CString::ReverseFind(char ch) const {
    int found = -1;
    const int length = GetLength();
    // Walks forward, because a byte met from the end cannot be told to be a trail byte or a
    // character of its own; the last hit wins.
    for (int position = 0; position < length;) {
        const int characterLength = CharacterLengthAt(GetString(), length, position);
        if (characterLength == 1 && m_data[static_cast<std::size_t>(position)] == ch)
            found = position;
        position += characterLength;
    }
    return found;
}

CString CString::Left(int count) const {
    return CString(GetString(), Clamp(count, 0, GetLength()));
}

CString CString::Mid(int first) const {
    return Mid(first, INT_MAX);
}

CString CString::Mid(int first, int count) const {
    first = Clamp(first, 0, GetLength());
    // Subtracting avoids the overflow that first + count could give with INT_MAX. Mid(4, 5) of 6
    // bytes gives the last 2.
    count = Clamp(count, 0, GetLength() - first);
    return CString(GetString() + first, count);
}

int CString::Insert(int index, char ch) {
    CheckedLength(static_cast<long long>(GetLength()) + 1);
    m_data.insert(static_cast<std::size_t>(Clamp(index, 0, GetLength())), 1, ch);
    return GetLength();
}

int CString::Replace(const char* oldText, const char* newText) {
    const int oldLength = TextLength(oldText);
    if (oldLength == 0)
        return 0;
    const int newLength = TextLength(newText);
    const char* data = GetString();
    const int length = GetLength();

    // Built aside so that newText may point into this string.
    Storage result;
    long long resultLength = 0;
    int count = 0;
    int copiedUpTo = 0;
    int found = 0;
    // The scan restarts at the last match, a known character start, and not at copiedUpTo, which
    // may lie inside a character. If oldText is one lead byte found at 0, copiedUpTo is 1, and the
    // scan goes from 0 to 2, past the trail byte.
    while ((found = FindAtCharacterStart(data, length, oldText, oldLength, found, copiedUpTo)) >=
           0) {
        resultLength += (found - copiedUpTo) + newLength;
        // Counts the tail still to be copied too: "a" to "bb" in "xay" gives 3 so far and 1 to
        // come. A throw here leaves m_data untouched.
        CheckedLength(resultLength + (length - found - oldLength));
        result.append(data + copiedUpTo, static_cast<std::size_t>(found - copiedUpTo));
        result.append(newText == nullptr ? "" : newText, static_cast<std::size_t>(newLength));
        copiedUpTo = found + oldLength;
        ++count;
    }
    if (count == 0)
        return 0;
    result.append(data + copiedUpTo, static_cast<std::size_t>(length - copiedUpTo));
    m_data.swap(result);
    return count;
}

char* CString::GetBuffer(int minBufferLength) {
    if (minBufferLength < 0)
        throw CInvalidArgException();
    if (minBufferLength > GetLength())
        m_data.resize(static_cast<std::size_t>(minBufferLength));
    return &m_data[0];
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength == -1) {
        // The search stays within the buffer's length; with no zero byte in it, the whole length
        // is kept.
        const void* zero = std::memchr(GetString(), 0, m_data.size());
        newLength = zero == nullptr
                        ? GetLength()
                        : static_cast<int>(static_cast<const char*>(zero) - GetString());
    }
    if (newLength < 0 || newLength > GetLength())
        throw CInvalidArgException();
    m_data.resize(static_cast<std::size_t>(newLength));
}

CString operator+(const CString& left, const CString& right) {
    CString result(left);
    result += right;
    return result;
}

CString operator+(const CString& left, const char* right) {
    CString result(left);
    result += right;
    return result;
}

bool operator==(const CString& left, const CString& right) {
    return EqualBytes(left, right.GetString(), right.GetLength());
}

bool operator==(const CString& left, const char* right) {
    return EqualBytes(left, right, TextLength(right));
}

bool operator!=(const CString& left, const char* right) {
    return !(left == right);
}
