/*
 * Checks the helpers that split, join and cut Windows paths as plain text, without asking the file
 * system. Tables of inputs and results fix the edge cases: empty paths, roots, shares and forward
 * slashes, which are no separators here. The last two tests run the same helpers on characters
 * whose second byte is 0x5C, the code of the backslash, first under code page 932 and then without
 * it.
 */
#include "system/PathStrings.h"

#include "tests/native/CodePageScope.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
};

// The folder keeps its backslash, so folder and name put together give the path again. In
// "a/b\c/d" only the backslash splits.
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
        // Filled beforehand, so that the empty name of "C:\Pkg\" shows the output was really
        // overwritten.
        CString folder("old folder"), name("old name");
        SplitPath(c.path, folder, name);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
}

// Without a backslash neither output is written, not even cleared, so a caller has to set both to
// what it wants for a bare name.
TEST(SplitPath, BareNameLeavesBothOutputsAlone) {
    for (const char* path : {"loader.exe", "", "a/b/c"}) {
        CString folder("kept folder"), name("kept name");
        SplitPath(path, folder, name);
        EXPECT_STREQ(folder, "kept folder") << path;
        EXPECT_STREQ(name, "kept name") << path;
    }
}

// An empty path stays empty; a backslash added to it would turn it into the root of the current
// drive. Null is taken as empty.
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

// Unlike AddTrailingBackslash, an empty folder does get a backslash: "" and "data" give "\data". A
// backslash the name itself begins with is kept, so two can meet.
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
        {"C:\\App\\", "*.*", "C:\\App\\*.*"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

// A backslash at the very end does not count as a separator but stays with the component:
// "C:\Pkg\data\" gives "data\". That is why "C:\" comes back whole, and why of two backslashes the
// second is the result.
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
        {"D:\\Pkg\\my dir.v2", "my dir.v2"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(LastPathComponent(c.first), c.second) << c.first;
}

TEST(TrailingBackslash, IsTheLastCharacter) {
    const struct {
        const char* path;
        bool ends;
        const char* without;
    } cases[] = {
        {"C:\\App\\", true, "C:\\App"},
        {"C:\\App", false, "C:\\App"},
        {"\\", true, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EndsInBackslash(c.path), c.ends) << c.path;
        EXPECT_STREQ(WithoutTrailingBackslash(c.path), c.without) << c.path;
    }
}

// Only a path with neither drive nor leading backslash is put behind the folder, and ".." is left
// in the text, not resolved. An empty path stays empty instead of becoming the folder.
TEST(ResolveAgainst, RelativePathsLeadFromTheFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"updates", "C:\\App\\updates"},
        {"..\\updates", "C:\\App\\..\\updates"},
        {"D:\\updates", "D:\\updates"},
        {"D:updates", "D:updates"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"\\updates", "\\updates"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ResolveAgainst("C:\\App\\", c.first), c.second) << c.first;
}

// The backslash goes too, so "C:\loader.exe" leaves "C:", which needs one again before a name is
// added. Without any backslash nothing is left.
TEST(CutAtLastBackslash, RemovesTheLastComponentAndItsBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Apps\\Suite\\loader.exe", "C:\\Apps\\Suite"},
        {"C:\\loader.exe", "C:"},
        {"\\loader.exe", ""},
        {"loader.exe", ""},
        {"", ""},
        {"C:\\Apps\\", "C:\\Apps"},
    };
    for (const auto& c : cases) {
        // The function shortens the text in place and needs a writable buffer. The string object
        // keeps its old length, so the result is read through c_str, up to the new terminator.
        std::string buffer = c.first;
        CutAtLastBackslash(&buffer[0]);
        EXPECT_STREQ(buffer.c_str(), c.second) << c.first;
    }
}

// In a double-byte code page the second byte of a character is never a
// separator, whichever function looks: a launcher named 表示.exe has the
// folder it lies in, and a folder ending in ソ gets its backslash.
TEST(PathStringsDoubleByte, TrailByteIsNoSeparatorForAnyFunction) {
    CodePage932Scope cp932;

    CString folder("f"), name("n");
    SplitPath("C:\\" SO "\\x", folder, name);
    EXPECT_STREQ(folder, "C:\\" SO "\\");
    EXPECT_STREQ(name, "x");
    // The only 0x5C in these paths is the second byte of a character, so they count as bare names
    // and the outputs stay as they were.
    for (const char* onlyTrailByte : {"C:" HYO "x", HYO}) {
        CString kept("kept"), keptName("kept");
        SplitPath(onlyTrailByte, kept, keptName);
        EXPECT_STREQ(kept, "kept") << onlyTrailByte;
        EXPECT_STREQ(keptName, "kept") << onlyTrailByte;
    }

    EXPECT_STREQ(AddTrailingBackslash("\\\\server\\" SO), "\\\\server\\" SO "\\");
    EXPECT_STREQ(AddTrailingBackslash("C:\\" SO "\\"), "C:\\" SO "\\");
    EXPECT_STREQ(JoinPath("C:\\App\\" SO, "x"), "C:\\App\\" SO "\\x");
    EXPECT_STREQ(JoinPath("C:\\App\\" SO "\\", "x"), "C:\\App\\" SO "\\x");
    EXPECT_FALSE(EndsInBackslash("C:\\" SO));
    EXPECT_STREQ(WithoutTrailingBackslash("C:\\" SO), "C:\\" SO);

    // The 0x5C in SO and HYO must not split, while a real backslash right behind SO still does.
    // Two such characters in a row come back whole.
    const std::pair<const char*, const char*> components[] = {
        {"D:\\Pkg\\" HYO "x", HYO "x"}, {"D:\\Pkg\\" SO, SO}, {"D:\\Pkg\\" SO "\\", SO "\\"},
        {"D:\\" SO "\\" HYO, HYO},      {SO HYO, SO HYO},     {"C:\\ab" HYO "cd", "ab" HYO "cd"},
    };
    for (const auto& c : components)
        EXPECT_STREQ(LastPathComponent(c.first), c.second) << c.first;

    // The cut has to fall on the backslash before the file name: a bytewise search would stop
    // inside its first character and leave a stray lead byte.
    std::string launcher = "C:\\App " SO "\\" HYO "\x8E\xA6.exe";
    CutAtLastBackslash(&launcher[0]);
    EXPECT_STREQ(launcher.c_str(), "C:\\App " SO);
}

// Without lead bytes every 0x5C is a backslash.
TEST(PathStringsDoubleByte, SingleByteCodePageCutsAtEvery5C) {
    // No code page scope here: HYO is then the byte 0x95 and an ordinary backslash, so the path
    // splits between the two.
    CString folder, name;
    SplitPath("C:" HYO "x", folder, name);
    EXPECT_STREQ(folder, "C:\x95\\");
    EXPECT_STREQ(name, "x");
    EXPECT_STREQ(LastPathComponent("C:\\a" HYO "b"), "b");
    EXPECT_TRUE(EndsInBackslash("C:\\" SO));
}

} // namespace
