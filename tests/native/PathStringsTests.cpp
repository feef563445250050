#include "settings/PathStrings.h"

#include "tests/native/CodePageScope.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
};

TEST(SplitPath, SplitsAtTheLastBackslash) {
    const SplitCase cases[] = {
        {"C:\\Apps\\Suite\\loader.exe", "C:\\Apps\\Suite\\", "loader.exe"},
        {"C:\\my.dir\\x", "C:\\my.dir\\", "x"},
        {"C:\\Pkg\\", "C:\\Pkg\\", ""},
        {"\\", "\\", ""},
        {"\\\\server\\share\\f", "\\\\server\\share\\", "f"},
        {"a/b\\c/d", "a/b\\", "c/d"},
    };
    for (const auto& c : cases) {
        CString folder("old folder"), name("old name");
        SplitPath(c.path, folder, name);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
}

TEST(SplitPath, BareNameLeavesBothOutputsAlone) {
    for (const char* path : {"loader.exe", "", "a/b/c"}) {
        CString folder("kept folder"), name("kept name");
        SplitPath(path, folder, name);
        EXPECT_STREQ(folder, "kept folder") << path;
        EXPECT_STREQ(name, "kept name") << path;
    }
}

TEST(AddTrailingBackslash, AddsOneOnlyWhenMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Pkg", "C:\\Pkg\\"},
        {"C:\\Pkg\\", "C:\\Pkg\\"},
        {"", ""},
        {"\\\\fileserver\\updates", "\\\\fileserver\\updates\\"},
        {"C:\\a/", "C:\\a/\\"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(AddTrailingBackslash(c.first), c.second) << c.first;
    EXPECT_STREQ(AddTrailingBackslash(nullptr), "");
}

TEST(JoinPath, PutsExactlyOneAddedBackslashBetween) {
    const struct {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"C:\\Pkg", "data", "C:\\Pkg\\data"},
        {"C:\\Pkg\\", "data", "C:\\Pkg\\data"},
        {"", "data", "\\data"},
        {"C:\\Pkg\\", "\\data", "C:\\Pkg\\\\data"},
        {"C:\\Pkg", "", "C:\\Pkg\\"},
        {"C:\\Pkg", "my file.txt", "C:\\Pkg\\my file.txt"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(LastPathComponent, TakesWhatFollowsTheLastBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Pkg\\data", "data"},
        {"C:\\Pkg\\data\\", "data\\"},
        {"data", "data"},
        {"data\\", "data\\"},
        {"\\data", "data"},
        {"C:\\", "C:\\"},
        {"\\", "\\"},
        {"\\\\", "\\"},
        {"", ""},
        {"res\\img", "img"},
        {"D:\\Pkg\\..", ".."},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(LastPathComponent(c.first), c.second) << c.first;
}

TEST(CutAtLastBackslash, RemovesTheLastComponentAndItsBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Apps\\Suite\\loader.exe", "C:\\Apps\\Suite"},
        {"C:\\loader.exe", "C:"},
        {"\\loader.exe", ""}, // the first byte is never examined
        {"loader.exe", ""},
        {"", ""},
        {"C:\\Apps\\", "C:\\Apps"},
    };
    for (const auto& c : cases) {
        std::string buffer = c.first;
        CutAtLastBackslash(&buffer[0]);
        EXPECT_STREQ(buffer.c_str(), c.second) << c.first;
    }
}

// In a double-byte code page the byte-wise functions take a trail byte 0x5C for
// a separator and the character-aware split does not.
TEST(PathStringsDoubleByte, TrailByteIsASeparatorOnlyForByteWiseFunctions) {
    CodePage932Scope cp932;

    CString folder("f"), name("n");
    SplitPath("C:\\" SO "\\x", folder, name);
    EXPECT_STREQ(folder, "C:\\" SO "\\");
    EXPECT_STREQ(name, "x");

    for (const char* onlyTrailByte : {"C:" HYO "x", HYO}) {
        CString kept("kept"), keptName("kept");
        SplitPath(onlyTrailByte, kept, keptName);
        EXPECT_STREQ(kept, "kept") << onlyTrailByte;
        EXPECT_STREQ(keptName, "kept") << onlyTrailByte;
    }

    EXPECT_STREQ(AddTrailingBackslash("C:\\" SO), "C:\\" SO);
    EXPECT_STREQ(JoinPath("C:\\" SO, "x"), "C:\\" SO "x");
    EXPECT_STREQ(LastPathComponent("C:\\ab" HYO "cd"), "cd");
    EXPECT_STREQ(LastPathComponent("C:\\a" HYO), "a" HYO);

    std::string buffer = "C:\\App\\" SO "x.exe";
    CutAtLastBackslash(&buffer[0]);
    EXPECT_STREQ(buffer.c_str(), "C:\\App\\\x83");
}

TEST(PathStringsDoubleByte, SplitPathInSingleByteCodePageCutsAtTheTrailByte) {
    CString folder, name;
    SplitPath("C:" HYO "x", folder, name);
    EXPECT_STREQ(folder, "C:\x95\\");
    EXPECT_STREQ(name, "x");
}

} // namespace
