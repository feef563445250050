/*
 * Checks the string class in searching, slicing, editing, comparing and buffer access. Find and
 * Replace depend on a shared code page setting, so the tests of their matching run in fixtures
 * that set it first; plain TEST cases set none and use text for which it makes no difference. The
 * tables for these go through small helpers that build a fresh string per row, and SCOPED_TRACE
 * tells which row failed.
 */
#include "framework/CString.h"
#include "framework/CodePage.h"
#include "framework/Exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by a macro, Clang by __has_feature, which is tested in a nested
// #if because a compiler without it could not parse the call.
#define STRING_TESTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRING_TESTS_ASAN 1
#endif
#endif

namespace {

// Shift_JIS lead bytes as GetCPInfo reports them.
const unsigned char kShiftJisLeadBytes[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};

// Selects single-byte mode before each test, so the result does not depend on which test ran
// before. Nothing has to be undone, since CodePage932 also returns to this mode.
class SingleByte : public ::testing::Test {
protected:
    void SetUp() override { SetMultibyteCodePage(nullptr); }
};

// Sets the double-byte ranges for one test and clears them afterwards; without the TearDown, later
// plain tests would search with 0x81 to 0x9F and 0xE0 to 0xFC as lead bytes.
class CodePage932 : public ::testing::Test {
protected:
    void SetUp() override { SetMultibyteCodePage(kShiftJisLeadBytes); }
    void TearDown() override { SetMultibyteCodePage(nullptr); }
};

struct FindCase {
    const char* text;
    const char* sought;
    int expected;
};

void ExpectFinds(const FindCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const FindCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(c.expected, CString(c.text).Find(c.sought));
    }
}

TEST_F(SingleByte, FindReturnsTheFirstMatch) {
    const FindCase cases[] = {
        {"abcabc", "bc", 1},
        {"abc", "abc", 0},
        {"abc", "abcd", -1},
        {"abc", "ABC", -1},
        {"abc", "", 0},
        {"abc", nullptr, 0},
        {"", "", 0},
        {"", "a", -1},
        {"aab", "ab", 1},
        // Without lead bytes every byte starts a character.
        {"\x83\x5C", "\\", 1},
        {"\x81\x81\x5C", "\x81\x5C", 1},
    };
    ExpectFinds(cases, sizeof cases / sizeof cases[0]);
}

// The backslash is 0x5C, which is also a valid trail byte, so a byte-wise search would report half
// of a character. In 83 5C 5C the first 5C belongs to 83 and the match is at offset 2; offsets
// count bytes.
TEST_F(CodePage932, FindNeverMatchesOnTrailByte) {
    const FindCase cases[] = {
        {"\x83\x5C", "\\", -1},
        {"\x95\x5C", "\\", -1},
        {"\x83\x5C\\", "\\", 2},
        {"\x95\x5C"
         "a\\",
         "\\", 3},
        {"\x83\x5C\x83\x5C", "\x5C\x83", -1},
        {"a\x83\x5C", "\x83\x5C", 1},
        // A lead-byte value in trail position belongs to the preceding character.
        {"\x81\x81\x5C", "\\", 2},
        {"\x81\x81\x5C", "\x81\x5C", -1},
        // 0xB6 is a single-byte half-width katakana.
        {"\xB6\x5C", "\\", 1},
        // A lead byte as the last byte is a character of its own.
        {"ab\x83", "\x83", 2},
        {"\x83", "\x83", 0},
    };
    ExpectFinds(cases, sizeof cases / sizeof cases[0]);
}

enum class Slice { Left, MidFrom, MidCount };

struct SliceCase {
    Slice slice;
    int first;
    int count;
    const char* expected;
};

CString Apply(const CString& text, const SliceCase& c) {
    switch (c.slice) {
    case Slice::Left:
        return text.Left(c.count);
    case Slice::MidFrom:
        return text.Mid(c.first);
    case Slice::MidCount:
        break;
    }
    return text.Mid(c.first, c.count);
}

// Out-of-range arguments are clamped, not refused. A negative first becomes 0 without shortening
// the count, so first -2 with count 3 gives "abc", not "a". First 1 with count INT_MAX shows that
// the end must not be computed as a plain int sum, which would overflow.
TEST(CStringSlices, ClampIntoTheString) {
    const SliceCase cases[] = {
        {Slice::Left, 0, -1, ""},
        {Slice::Left, 0, INT_MIN, ""},
        {Slice::Left, 0, 0, ""},
        {Slice::Left, 0, 3, "abc"},
        {Slice::Left, 0, 6, "abcdef"},
        {Slice::Left, 0, 7, "abcdef"},
        {Slice::Left, 0, INT_MAX, "abcdef"},
        {Slice::MidFrom, INT_MIN, 0, "abcdef"},
        {Slice::MidFrom, -3, 0, "abcdef"},
        {Slice::MidFrom, 0, 0, "abcdef"},
        {Slice::MidFrom, 2, 0, "cdef"},
        {Slice::MidFrom, 5, 0, "f"},
        {Slice::MidFrom, 6, 0, ""},
        {Slice::MidFrom, 7, 0, ""},
        {Slice::MidFrom, INT_MAX, 0, ""},
        {Slice::MidCount, 1, 2, "bc"},
        {Slice::MidCount, -2, 3, "abc"},
        {Slice::MidCount, 4, 10, "ef"},
        {Slice::MidCount, 1, INT_MAX, "bcdef"},
        {Slice::MidCount, 2, -1, ""},
        {Slice::MidCount, 2, 0, ""},
        {Slice::MidCount, 6, 1, ""},
        {Slice::MidCount, 7, 1, ""},
        {Slice::MidCount, INT_MAX, INT_MAX, ""},
    };
    const CString text("abcdef");
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "slice " << static_cast<int>(c.slice) << " first "
                                        << c.first << " count " << c.count);
        EXPECT_STREQ(c.expected, Apply(text, c));
    }
    EXPECT_STREQ("abcdef", text);
}

// A slice may cut a double-byte character in half: Left(1) returns the lone lead byte 0x83, so
// callers must choose the cut points themselves.
TEST_F(CodePage932, SlicesCountBytesNotCharacters) {
    const CString text("\x83\x5Cx");
    EXPECT_STREQ("\x83", text.Left(1));
    EXPECT_STREQ("\x5C", text.Mid(1, 1));
}

struct InsertCase {
    const char* text;
    int index;
    const char* inserted;
    const char* expected;
};

TEST(CStringInsert, CharacterGoesBeforeTheClampedIndex) {
    const InsertCase cases[] = {
        {"abc", 0, "X", "Xabc"},  {"abc", 1, "X", "aXbc"}, {"abc", 3, "X", "abcX"},
        {"abc", -1, "X", "Xabc"}, {"abc", 9, "X", "abcX"}, {"", 0, "X", "X"},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.index);
        CString text(c.text);
        EXPECT_EQ(static_cast<int>(std::strlen(c.expected)), text.Insert(c.index, c.inserted[0]));
        EXPECT_STREQ(c.expected, text);
    }
}

struct ReplaceCase {
    const char* text;
    const char* oldText;
    const char* newText;
    const char* expected;
    int expectedCount;
};

void ExpectReplaces(const ReplaceCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const ReplaceCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        CString text(c.text);
        EXPECT_EQ(c.expectedCount, text.Replace(c.oldText, c.newText));
        EXPECT_STREQ(c.expected, text);
    }
}

// Replace scans once from the left and goes on behind each match, without looking at its own
// output. In "__X_X_" the match at 1 is removed, the rest "X_" holds none, and the joined "_X_" is
// left alone, so the count is 1. Null or empty old text replaces nothing; null new text deletes.
TEST_F(SingleByte, ReplaceLeftToRightWithoutOverlapOrRescan) {
    const ReplaceCase cases[] = {
        {"a_X__X_b", "_X_", "", "ab", 2},
        {"__X_X_", "_X_", "", "_X_", 1},
        {"aaa", "aa", "b", "ba", 1},
        {"aaaa", "aa", "a", "aa", 2},
        {"aabb", "ab", "", "ab", 1},
        {"abc", "b", "bb", "abbc", 1},
        {"aXa", "a", "aa", "aaXaa", 2},
        {"aAa", "A", "b", "aba", 1},
        {"abc", "abc", "", "", 1},
        {"abc", "z", "y", "abc", 0},
        {"abc", "", "X", "abc", 0},
        {"abc", nullptr, "X", "abc", 0},
        {"abc", "b", nullptr, "ac", 1},
        {"", "a", "b", "", 0},
        {"", "", "b", "", 0},
        {"\x83\x5C", "\\", "/", "\x83/", 1},
    };
    ExpectReplaces(cases, sizeof cases / sizeof cases[0]);
}

// A match must begin on a character boundary: 5C 83 inside 83 5C 83 5C starts on a trail byte and
// is not replaced, while the whole pair 83 5C is.
TEST_F(CodePage932, ReplaceLeavesTrailBytesAlone) {
    const ReplaceCase cases[] = {
        {"\x83\x5C\\", "\\", "/", "\x83\x5C/", 1},
        {"\x95\x5C\x83\x5C", "\\", "/", "\x95\x5C\x83\x5C", 0},
        {"a\\\x83\x5C\\b", "\\", "\\\\", "a\\\\\x83\x5C\\\\b", 2},
        {"\x83\x5C\x83\x5C", "\x5C\x83", "", "\x83\x5C\x83\x5C", 0},
        {"\x83\x5Cx\x83\x5C", "\x83\x5C", "S", "SxS", 2},
        {"\x81\x81\x5C", "\\", "/", "\x81\x81/", 1},
    };
    ExpectReplaces(cases, sizeof cases / sizeof cases[0]);
}

TEST(CStringReplace, NewTextMayBeTheStringItself) {
    CString text("ab");
    // The argument points into the string's own buffer, so the new text must still be readable
    // while the result is built.
    EXPECT_EQ(1, text.Replace("b", text.GetString()));
    EXPECT_STREQ("aab", text);
}

struct EqualityCase {
    const char* left;
    const char* right;
    bool equal;
};

void ExpectEqualities(const EqualityCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const EqualityCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        const CString left(c.left);
        const CString right(c.right);
        EXPECT_EQ(c.equal, left == right);
        EXPECT_EQ(c.equal, left == c.right);
        EXPECT_EQ(!c.equal, left != c.right);
    }
}

TEST_F(SingleByte, EqualityIsCaseSensitiveAndExact) {
    const EqualityCase cases[] = {
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"ab", "abc", false},
        {"", "", true},
        {"", "a", false},
        {"abc", "ABC", false},
        {"none", "NONE", false},
        {"\x81\x40", "\x81\x40", true},
        {"\x81\x40", "\x81\x41", false},
    };
    ExpectEqualities(cases, sizeof cases / sizeof cases[0]);
}

// The explicit length 3 keeps the zero byte inside the string. Comparison covers the full length,
// so this string differs from plain "a", though strcmp would stop at the zero and call them equal.
TEST(CStringEquality, CoversEveryByteIncludingZeros) {
    const CString withZero("a\0b", 3);
    EXPECT_EQ(3, withZero.GetLength());
    EXPECT_FALSE(withZero == CString("a\0c", 3));
    EXPECT_TRUE(withZero == CString("a\0b", 3));
    EXPECT_FALSE(withZero == "a");
}

TEST(CStringEquality, NullTextIsEmpty) {
    const CString empty;
    const CString text("a");
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(text == nullptr);
}

TEST(CStringConstruction, NullAndLengths) {
    const CString defaulted;
    const CString fromNull(nullptr);
    // Null text wins over the stated length: with 5 the string is still empty.
    const CString fromNullWithLength(nullptr, 5);
    for (const CString* empty : {&defaulted, &fromNull, &fromNullWithLength}) {
        EXPECT_TRUE(empty->IsEmpty());
        EXPECT_EQ(0, empty->GetLength());
        ASSERT_NE(nullptr, static_cast<const char*>(*empty));
        EXPECT_STREQ("", empty->GetString());
    }
    EXPECT_STREQ("ab", CString("abcdef", 2));
    EXPECT_THROW(CString("abc", -1), CInvalidArgException);
}

TEST(CStringValueSemantics, CopiesAreIndependent) {
    CString original("abc");
    CString copy(original);
    CString assigned;
    assigned = original;
    copy += "d";
    assigned.Insert(0, 'z');
    original.Replace("a", "A");
    EXPECT_STREQ("Abc", original);
    EXPECT_STREQ("abcd", copy);
    EXPECT_STREQ("zabc", assigned);

    CString moved(std::move(copy));
    EXPECT_STREQ("abcd", moved);
    copy = "reused";
    EXPECT_STREQ("reused", copy);

    CString& self = original;
    original = self;
    EXPECT_STREQ("Abc", original);
    // The source lies inside the string being assigned: "Abc" plus 1 is "bc", which has to survive
    // until it is copied.
    original = original.GetString() + 1;
    EXPECT_STREQ("bc", original);
    original = static_cast<const char*>(nullptr);
    EXPECT_TRUE(original.IsEmpty());
}

TEST(CStringConcatenation, AllOperandCombinations) {
    const CString ab("ab");
    EXPECT_STREQ("abab", ab + ab);
    EXPECT_STREQ("abc", ab + "c");
    EXPECT_STREQ("cab", "c" + ab);
    EXPECT_STREQ("ab", ab + static_cast<const char*>(nullptr));
    EXPECT_STREQ("ab", static_cast<const char*>(nullptr) + ab);
    EXPECT_STREQ("ab", ab);

    CString text("x");
    text += ab;
    text += "y";
    text += 'z';
    text += static_cast<const char*>(nullptr);
    EXPECT_STREQ("xabyz", text);
    // This append and the last one read from the string they grow. After this one the length is
    // 10, so offset 8 adds the last two characters, "yz", even if growing moves the buffer.
    text += text;
    EXPECT_STREQ("xabyzxabyz", text);
    text += text.GetString() + 8;
    EXPECT_STREQ("xabyzxabyzyz", text);

    CString withZero("a");
    withZero += '\0';
    EXPECT_EQ(2, withZero.GetLength());
}

TEST(CStringIndexing, OutOfRangeThrows) {
    const CString text("abc");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ("abc"[i], text.GetAt(i));
        EXPECT_EQ("abc"[i], text[i]);
    }
    // Index 3 equals the length; the terminator is not a readable character.
    for (int bad : {-1, 3, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(text.GetAt(bad), CInvalidArgException);
        EXPECT_THROW(text[bad], CInvalidArgException);
    }
    EXPECT_THROW(CString().GetAt(0), CInvalidArgException);
}

TEST(CStringBuffer, WritesThroughGetBufferAreKeptByReleaseBuffer) {
    CString text("abc");
    char* buffer = text.GetBuffer(10);
    EXPECT_EQ(0, std::memcmp(buffer, "abc", 3));
    std::memcpy(buffer, "hello world", 11);
    text.ReleaseBuffer(5);
    EXPECT_STREQ("hello", text);

    buffer = text.GetBuffer(20);
    // Copies the terminator too, because ReleaseBuffer without an argument finds the length by the
    // first zero byte.
    std::memcpy(buffer, "hi", 3);
    text.ReleaseBuffer();
    EXPECT_STREQ("hi", text);
    EXPECT_EQ(2, text.GetLength());

    // Asking for more or for less room than the text needs changes nothing if nothing is written.
    text.GetBuffer(100);
    text.ReleaseBuffer();
    EXPECT_STREQ("hi", text);

    text.GetBuffer(0);
    text.ReleaseBuffer();
    EXPECT_STREQ("hi", text);
}

TEST(CStringBuffer, RefusedLengthsThrow) {
    CString text("abc");
    EXPECT_THROW(text.GetBuffer(-1), CInvalidArgException);
    EXPECT_THROW(text.GetBuffer(INT_MIN), CInvalidArgException);
    text.GetBuffer(3);
    // Only three characters were asked for and held, so 4 is refused; after a refused call the
    // buffer can still be released normally.
    EXPECT_THROW(text.ReleaseBuffer(4), CInvalidArgException);
    EXPECT_THROW(text.ReleaseBuffer(-2), CInvalidArgException);
    text.ReleaseBuffer();
    EXPECT_STREQ("abc", text);
}

TEST(CStringBuffer, AllocationFailureThrowsMemoryException) {
#ifndef STRING_TESTS_ASAN
    GTEST_SKIP() << "needs AddressSanitizer to cap allocations so that malloc fails";
#else
    // Without both options the test is skipped: AddressSanitizer could otherwise abort on the
    // oversized request or grant it, and malloc would not return null.
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = options == nullptr ? "" : options;
    if (asanOptions.find("allocator_may_return_null=1") == std::string::npos ||
        asanOptions.find("max_allocation_size_mb=") == std::string::npos)
        GTEST_SKIP()
            << "needs ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024";
    CString text("abc");
    // The request must exceed the cap: 1500000000 bytes are above 1024 MB, which is 1073741824.
    // The text has to be intact after the exception.
    EXPECT_THROW(text.GetBuffer(1500000000), CMemoryException);
    EXPECT_STREQ("abc", text);
#endif
}

} // namespace
