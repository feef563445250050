// The listing of a folder search, in temporary folders.
#include "update/copy/ListFolder.h"

#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// What one call left behind, copied into standard types so that whole lists can be compared at
// once.
struct Listing {
    int count;
    std::string searchFolder;
    Names files;
    Names folders;
};

// Starts from lists and a search folder that hold something, as a caller's may.
Listing List(const std::string& pattern) {
    // This value coming back means that the call did not touch the search folder.
    CString searchFolder("kept");
    CStringArray files;
    CStringArray folders;
    // The old entries would show up in the compared lists if the call appended to them instead of
    // clearing them first.
    files.Add("old file");
    folders.Add("old folder");
    const int count = ListFolder(pattern.c_str(), searchFolder, files, folders);
    return {count, searchFolder.GetString(), Sorted(files), Sorted(folders)};
}

class Listings : public ::testing::Test {
protected:
    // Builds three files and four folders at the top level, which is where the count of 7 in the
    // tests comes from, and puts something into two of the folders.
    void SetUp() override {
        // CreateDirectoryA makes one level at a time, so "only folders" has to come before the
        // folders inside it.
        for (const char* folder : {"data", "sub dir.x.y", "empty", "only folders",
                                   "only folders\\one", "only folders\\two.d"})
            ASSERT_TRUE(CreateDirectoryA((pkg / folder).c_str(), nullptr)) << folder;
        for (const char* file : {"a.dll", "b dll.txt", "my.file.v1.2.txt", "data\\x.png"})
            ASSERT_TRUE(WriteFileText(pkg / file, file)) << file;
        // A file with extra attributes must still be listed, and as a file: telling files from
        // folders has to look at the directory bit and not at the whole attribute value.
        ASSERT_TRUE(SetFileAttributesA((pkg / "a.dll").c_str(),
                                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    }

    TempFolder pkg{"loader Pkg"};
};

TEST_F(Listings, FilesAndFoldersAreToldApartAndDotsSkipped) {
    // "*.*" also matches names without a dot, such as "data". A pattern that names a folder lists
    // the folder itself and not its content, so "data" gives one folder and no "x.png".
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
        // The expected search folder is everything up to and including the last backslash: "only
        // folders\*" gives the package path plus "only folders\", while "*.txt" gives the package
        // path alone.
        const size_t slash = pattern.find_last_of('\\');
        EXPECT_EQ(listing.searchFolder,
                  pkg.Path() + (slash == std::string::npos ? "" : pattern.substr(0, slash + 1)));
    }
}

TEST_F(Listings, NothingListedEmptiesTheLists) {
    // The count is 0 in each case, so only the search folder tells a search that found nothing
    // from one that found just the dot entries.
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

// The same lists serve both calls. The first leaves three files and four folders, and the second
// must end with one file and no folder.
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
    // The closing backslash has to go first, or the search for the last backslash would find that
    // one and leave an empty name.
    const std::string folder = pkg.Path().substr(0, pkg.Path().size() - 1);
    const std::string name = folder.substr(folder.find_last_of('\\') + 1);
    // The file bears the name of its own folder, so the path ends in name\name. Cutting at the
    // first occurrence would yield the parent of the package folder.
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
    // The current folder belongs to the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    GetCurrentDirectoryA(MAX_PATH, saved);

    const struct {
        const TempFolder& current;
        Names files;
    } cases[] = {{pkg, {"x.png"}}, {other, {"other.txt"}}};
    // The pattern text is the same both times, so a full path remembered from the first round
    // would show as "x.png" in the second.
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
    // Each round adds 27 characters, so a root shorter than 200 ends between 200 and 226. That
    // leaves room for a file name that brings the full path to exactly 258, 259 or 260.
    while (folder.size() < 200) {
        folder += "abcdefghijklmnopqrstuvwxyz\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));

    // Gives the name whose full path has the wanted length; the 4 stands for ".txt". With a folder
    // of 220 characters, 259 gives 35 times "n" plus the ending.
    const auto nameFor = [&](size_t pathLength) {
        return std::string(pathLength - folder.size() - 4, 'n') + ".txt";
    };
    for (size_t length : {258u, 259u, 260u})
        ASSERT_TRUE(WriteFileText(folder + nameFor(length), "x")) << length;

    // A bare name counts with its folder, so nameFor(260) is refused though it is short by itself.
    // Among the wildcard patterns, the first loses two characters and gains one, 257 in all, and
    // the last loses four and gains four, so it stays at 260. The differing numbers of "n" keep
    // each pattern to a single file.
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
        // Shows first that the file is there and matches, so that a count of 0 can come only from
        // the limit and not from a wrong name.
        HANDLE platform = FindFirstFileA(c.pattern.c_str(), &data);
        ASSERT_NE(platform, INVALID_HANDLE_VALUE) << "the platform itself finds it";
        FindClose(platform);
        EXPECT_EQ(List(c.pattern).count, c.count);
    }
    SetCurrentDirectoryA(saved);
}

} // namespace
