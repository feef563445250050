// The folder search of the framework stand-ins, in temporary folders.
#include "framework/FileFind.h"
#include "update/copy/ListFolder.h"

#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// FindFile opens a search but makes no entry current; the first FindNextFile does that, and its
// result speaks of the entry after it.
TEST(FileFind, NextEntryBecomesCurrentAndTellsWhetherAnotherFollows) {
    TempFolder folder("loader find");
    ASSERT_TRUE(WriteFileText(folder / "one.txt", "1"));
    ASSERT_TRUE(CreateDirectoryA((folder / "two").c_str(), nullptr));

    CFileFind finder;
    ASSERT_TRUE(finder.FindFile((folder / "one.txt").c_str()));
    // With a single match the first call returns FALSE although its entry is valid, so a loop has
    // to use the entry before it acts on the result.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_STREQ(finder.GetFileName(), "one.txt");
    EXPECT_STREQ(finder.GetFilePath(), (folder / "one.txt").c_str());
    EXPECT_FALSE(finder.IsDirectory());
    // Past the end nothing changes.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_STREQ(finder.GetFileName(), "one.txt");

    // "." and ".." come with the two entries: four in all, the last one reported by FALSE.
    ASSERT_TRUE(finder.FindFile((folder / "*").c_str()));
    Names seen;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(finder.FindNextFile()) << i;
        seen.emplace_back(finder.GetFileName().GetString());
        EXPECT_EQ(finder.GetFilePath(), CString((folder.Path() + seen.back()).c_str()));
    }
    EXPECT_FALSE(finder.FindNextFile());
    seen.emplace_back(finder.GetFileName().GetString());
    // The file system decides the order, so the last entry may be a folder or the file; its name
    // tells which answer to expect.
    EXPECT_EQ(finder.IsDirectory() != FALSE, seen.back() != "one.txt");
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Names{".", "..", "one.txt", "two"}));

    EXPECT_FALSE(finder.FindFile((folder / "none").c_str()));
    EXPECT_FALSE(finder.FindNextFile());
}

// An open search keeps Wine (and Windows) from removing its folder; that shows
// whether the search was closed.
TEST(FileFind, SearchIsClosedOnEveryWayOut) {
    TempFolder root("loader find close");
    const std::string folder = root / "searched";
    // Results are ignored because the folder may still exist when it is refilled, as after the
    // failed removal below.
    const auto prepare = [&] {
        CreateDirectoryA(folder.c_str(), nullptr);
        WriteFileText(folder + "\\a.txt", "a");
        WriteFileText(folder + "\\b.txt", "b");
    };
    // This changes what it tests: the files are deleted even when the folder then stays, so
    // prepare must run before the next check.
    const auto removable = [&] {
        DeleteFileA((folder + "\\a.txt").c_str());
        DeleteFileA((folder + "\\b.txt").c_str());
        return RemoveDirectoryA(folder.c_str()) != FALSE;
    };

    prepare();
    {
        CFileFind finder;
        ASSERT_TRUE(finder.FindFile((folder + "\\*").c_str()));
        // Without this check, the later successes would prove nothing about closing.
        ASSERT_FALSE(removable()) << "an open search must hold its folder for this test";
        prepare();
        finder.Close();
        EXPECT_TRUE(removable()) << "Close";
    }

    prepare();
    {
        CFileFind finder;
        ASSERT_TRUE(finder.FindFile((folder + "\\*").c_str()));
        finder.FindNextFile();
    }
    EXPECT_TRUE(removable()) << "destructor";

    prepare();
    try {
        CFileFind finder;
        finder.FindFile((folder + "\\*").c_str());
        finder.FindNextFile();
        // Unwinding destroys the finder before the handler is entered, so the handler can stay
        // empty.
        throw std::runtime_error("left midway");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(removable()) << "exception";

    prepare();
    {
        CFileFind finder;
        ASSERT_TRUE(finder.FindFile((folder + "\\*").c_str()));
        // The finder is still alive and now searches the parent, so a removable folder shows that
        // FindFile itself released the first search.
        ASSERT_TRUE(finder.FindFile((root / "*").c_str()));
        EXPECT_TRUE(removable()) << "a new search closes the old one";
    }

    prepare();
    CString searchFolder;
    CStringArray files;
    CStringArray folders;
    // The result counts a.txt and b.txt but not "." and "..".
    EXPECT_EQ(ListFolder((folder + "\\*.*").c_str(), searchFolder, files, folders), 2);
    EXPECT_TRUE(removable()) << "ListFolder";
}

} // namespace
