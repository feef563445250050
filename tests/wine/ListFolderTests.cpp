// The folder search and the listing built on it, in temporary folders.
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

// The search's own order is kept by the listing; the tests compare sorted.
Names Sorted(const CStringArray& names) {
    Names result;
    for (int i = 0; i < names.GetSize(); ++i)
        result.emplace_back(names[i].GetString());
    std::sort(result.begin(), result.end());
    return result;
}

struct Listing {
    int count;
    std::string searchFolder;
    Names files;
    Names folders;
};

// Starts from lists and a search folder that hold something, as a caller's may.
Listing List(const std::string& pattern) {
    CString searchFolder("kept");
    CStringArray files;
    CStringArray folders;
    files.Add("old file");
    folders.Add("old folder");
    const int count = ListFolder(pattern.c_str(), searchFolder, files, folders);
    return {count, searchFolder.GetString(), Sorted(files), Sorted(folders)};
}

class Listings : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"data", "sub dir.x.y", "empty", "only folders",
                                   "only folders\\one", "only folders\\two.d"})
            ASSERT_TRUE(CreateDirectoryA((pkg / folder).c_str(), nullptr)) << folder;
        for (const char* file : {"a.dll", "b dll.txt", "my.file.v1.2.txt", "data\\x.png"})
            ASSERT_TRUE(WriteFileText(pkg / file, file)) << file;
        ASSERT_TRUE(SetFileAttributesA((pkg / "a.dll").c_str(),
                                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    }

    TempFolder pkg{"loader Pkg"};
};

TEST_F(Listings, FilesAndFoldersAreToldApartAndDotsSkipped) {
    const struct {
        const char* pattern;
        int count;
        Names files;
        Names folders;
    } cases[] = {
        {"*.*",
         7,
         {"a.dll", "b dll.txt", "my.file.v1.2.txt"},
         {"data", "empty", "only folders", "sub dir.x.y"}},
        {"*.txt", 2, {"b dll.txt", "my.file.v1.2.txt"}, {}},
        {"only folders\\*", 2, {}, {"one", "two.d"}},
        {"data", 1, {}, {"data"}},
        {"a.dll", 1, {"a.dll"}, {}},
        {"?.dll", 1, {"a.dll"}, {}},
        {"*.x.y", 1, {}, {"sub dir.x.y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const Listing listing = List(pkg / c.pattern);
        EXPECT_EQ(listing.count, c.count);
        EXPECT_EQ(listing.files, c.files);
        EXPECT_EQ(listing.folders, c.folders);
        const std::string pattern = c.pattern;
        const size_t slash = pattern.find_last_of('\\');
        EXPECT_EQ(listing.searchFolder,
                  pkg.Path() + (slash == std::string::npos ? "" : pattern.substr(0, slash + 1)));
    }
}

TEST_F(Listings, NothingListedEmptiesTheLists) {
    const struct {
        std::string pattern;
        std::string searchFolder;
    } cases[] = {
        {pkg / "none", "kept"},
        {pkg / "no folder\\*.*", "kept"},
        {pkg / "*.none", "kept"},
        // "." and ".." are found, so the search folder is set; neither is listed.
        {pkg / "empty\\*.*", pkg / "empty\\"},
        {"", "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const Listing listing = List(c.pattern);
        EXPECT_EQ(listing.count, 0);
        EXPECT_TRUE(listing.files.empty());
        EXPECT_TRUE(listing.folders.empty());
        EXPECT_EQ(listing.searchFolder, c.searchFolder);
    }
}

TEST_F(Listings, SecondCallStartsWithEmptyLists) {
    CString searchFolder;
    CStringArray files;
    CStringArray folders;
    EXPECT_EQ(ListFolder((pkg / "*.*").c_str(), searchFolder, files, folders), 7);
    EXPECT_EQ(ListFolder((pkg / "data\\*.*").c_str(), searchFolder, files, folders), 1);
    EXPECT_EQ(Sorted(files), Names{"x.png"});
    EXPECT_EQ(folders.GetSize(), 0);
    EXPECT_STREQ(searchFolder, (pkg / "data\\").c_str());
}

TEST_F(Listings, NameThatAlsoOccursEarlierInThePathIsCutFromTheEnd) {
    const std::string folder = pkg.Path().substr(0, pkg.Path().size() - 1);
    const std::string name = folder.substr(folder.find_last_of('\\') + 1);
    ASSERT_TRUE(WriteFileText(pkg / name, "x"));
    const Listing listing = List(pkg / name);
    EXPECT_EQ(listing.files, Names{name});
    EXPECT_EQ(listing.searchFolder, pkg.Path());
}

TEST_F(Listings, RelativePatternIsResolvedAgainstTheCurrentFolderOfTheMoment) {
    TempFolder other("loader other");
    ASSERT_TRUE(CreateDirectoryA((other / "data").c_str(), nullptr));
    ASSERT_TRUE(WriteFileText(other / "data\\other.txt", "o"));
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);

    const struct {
        const TempFolder& current;
        Names files;
    } cases[] = {{pkg, {"x.png"}}, {other, {"other.txt"}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(SetCurrentDirectoryA(c.current.Path().c_str()));
        const Listing listing = List("data\\*.*");
        EXPECT_EQ(listing.files, c.files);
        EXPECT_EQ(listing.searchFolder, c.current / "data\\");
    }
    SetCurrentDirectoryA(saved);
}

// Windows refuses patterns and full paths beyond 259 bytes; Wine would search
// them, so the limit is the listing's own.
TEST(ListingLimits, PatternsBeyondThePathLimitListNothing) {
    TempFolder root("loader long");
    std::string folder = root.Path();
    while (folder.size() < 200) {
        folder += "abcdefghijklmnopqrstuvwxyz\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));

    const auto nameFor = [&](size_t pathLength) {
        return std::string(pathLength - folder.size() - 4, 'n') + ".txt";
    };
    for (size_t length : {258u, 259u, 260u})
        ASSERT_TRUE(WriteFileText(folder + nameFor(length), "x")) << length;

    const struct {
        std::string pattern;
        int count;
    } cases[] = {
        {folder + nameFor(259), 1},
        {nameFor(259), 1},
        {folder + nameFor(260), 0},
        {nameFor(260), 0},
        {folder + nameFor(258).substr(0, nameFor(258).size() - 2) + "*", 1},
        {folder + nameFor(259).substr(0, nameFor(259).size() - 3) + "?*", 1},
        {folder + nameFor(260).substr(0, nameFor(260).size() - 4) + "???*", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        WIN32_FIND_DATAA data;
        HANDLE platform = FindFirstFileA(c.pattern.c_str(), &data);
        ASSERT_NE(platform, INVALID_HANDLE_VALUE) << "the platform itself finds it";
        FindClose(platform);
        EXPECT_EQ(List(c.pattern).count, c.count);
    }
    SetCurrentDirectoryA(saved);
}

TEST(FileFind, NextEntryBecomesCurrentAndTellsWhetherAnotherFollows) {
    TempFolder folder("loader find");
    ASSERT_TRUE(WriteFileText(folder / "one.txt", "1"));
    ASSERT_TRUE(CreateDirectoryA((folder / "two").c_str(), nullptr));

    CFileFind finder;
    ASSERT_TRUE(finder.FindFile((folder / "one.txt").c_str()));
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
    const auto prepare = [&] {
        CreateDirectoryA(folder.c_str(), nullptr);
        WriteFileText(folder + "\\a.txt", "a");
        WriteFileText(folder + "\\b.txt", "b");
    };
    const auto removable = [&] {
        DeleteFileA((folder + "\\a.txt").c_str());
        DeleteFileA((folder + "\\b.txt").c_str());
        return RemoveDirectoryA(folder.c_str()) != FALSE;
    };

    prepare();
    {
        CFileFind finder;
        ASSERT_TRUE(finder.FindFile((folder + "\\*").c_str()));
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
        throw std::runtime_error("left midway");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(removable()) << "exception";

    prepare();
    {
        CFileFind finder;
        ASSERT_TRUE(finder.FindFile((folder + "\\*").c_str()));
        ASSERT_TRUE(finder.FindFile((root / "*").c_str()));
        EXPECT_TRUE(removable()) << "a new search closes the old one";
    }

    prepare();
    CString searchFolder;
    CStringArray files;
    CStringArray folders;
    EXPECT_EQ(ListFolder((folder + "\\*.*").c_str(), searchFolder, files, folders), 2);
    EXPECT_TRUE(removable()) << "ListFolder";
}

} // namespace
