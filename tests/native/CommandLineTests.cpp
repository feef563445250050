#include "framework/CommandLine.h"

#include "tests/native/CodePageScope.h"

#include <gtest/gtest.h>

namespace {

struct ArgumentCase {
    const char* commandLine;
    const char* argumentText;
};

TEST(FindArgumentText, DropsTheProgramNameAndTheBlanksBehindIt) {
    const ArgumentCase cases[] = {
        {"loader.exe", ""},
        {"loader.exe ", ""},
        {"loader.exe a b", "a b"},
        {"loader.exe   a b  ", "a b  "}, // trailing blanks stay
        {"loader.exe\t\t-x", "-x"},      // tabs are below 32
        {"loader.exe \x01\x1f"
         "x",
         "x"},                                      // every byte 1..32 skipped
        {"\"C:\\My Apps\\loader.exe\" one", "one"}, // quoted name with a space
        {"\"C:\\My Apps\\loader.exe\"", ""},
        {"C:\\My\" \"Apps\\loader.exe two", "two"}, // quotes toggle mid-name
        {"\"unterminated name arg", ""},            // never leaves the quotes
        {"loader.exe \"quoted arg\" \t x ", "\"quoted arg\" \t x "},
        {"loader.exe\"x y\" z", "z"}, // a quote inside the name
        {"", ""},
        {"   leading", "leading"}, // empty name, then skip
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FindArgumentText(c.commandLine), c.argumentText) << c.commandLine;
    EXPECT_STREQ(FindArgumentText(nullptr), "");
}

TEST(FindArgumentText, StepsOverDoubleByteCharactersWhole) {
    // 0x81 0x20 is one character in code page 932: its trail byte is not a blank.
    const char* commandLine = "C:\\\x81\x20x\\loader.exe arg";
    {
        CodePage932Scope cp932;
        EXPECT_STREQ(FindArgumentText(commandLine), "arg");
        // A lead byte at the very end is a character of its own.
        EXPECT_STREQ(FindArgumentText("loader\x81"), "");
    }
    EXPECT_STREQ(FindArgumentText(commandLine), "x\\loader.exe arg");
}

} // namespace
