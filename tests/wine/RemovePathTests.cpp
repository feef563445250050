// Removing a tree never leaves it: each folder is held while it is emptied,
// each entry is opened as itself, and a link goes as a link where the system
// opens one as such (Windows) or stays where it follows it whatever it is
// asked (Wine). What a link leads to never changes.
#include "system/RemovePath.h"
#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"
#include "tests/wine/TestProcesses.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(RemovePath, RemovesTheTreeAndNothingOutsideIt) {
    TempFolder work("loader remove");
    const std::string outside = work / "outside\\";
    const std::string tree = work / "tree";
    const struct {
        const char* name;
        // Adds to the tree (and outside); false when that cannot be made here.
        bool (*make)(const std::string& tree, const std::string& outside, UnixLinkSet& links);
        const char* link; // the path below work that is a link, if any
    } cases[] = {
        {"folders, a read-only and a hidden file",
         [](const std::string& root, const std::string&, UnixLinkSet&) {
             return CreateDirectoryA((root + "\\a").c_str(), nullptr) &&
                    CreateDirectoryA((root + "\\a\\b").c_str(), nullptr) &&
                    WriteFileText(root + "\\a\\b\\read-only.txt", "r") &&
                    SetFileAttributesA((root + "\\a\\b\\read-only.txt").c_str(),
                                       FILE_ATTRIBUTE_READONLY) &&
                    WriteFileText(root + "\\hidden.txt", "h") &&
                    SetFileAttributesA((root + "\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
         },
         nullptr},
        {"a second name of a file outside",
         [](const std::string& root, const std::string& out, UnixLinkSet&) {
             return CreateHardLinkA((root + "\\second.txt").c_str(), (out + "kept.txt").c_str(),
                                    nullptr) != FALSE;
         },
         nullptr},
        {"a link to a folder outside",
         [](const std::string& root, const std::string& out, UnixLinkSet& links) {
             return CreateDirectoryA((root + "\\inner").c_str(), nullptr) &&
                    links.Make(root + "\\inner\\linked", out);
         },
         "tree\\inner\\linked"},
        {"a link to an empty folder outside",
         [](const std::string& root, const std::string& out, UnixLinkSet& links) {
             return links.Make(root + "\\linked", out + "empty");
         },
         "tree\\linked"},
        {"a link to a file outside",
         [](const std::string& root, const std::string& out, UnixLinkSet& links) {
             return links.Make(root + "\\linked.txt", out + "kept.txt");
         },
         "tree\\linked.txt"},
        {"a folder deeper than 260 characters",
         [](const std::string& root, const std::string&, UnixLinkSet&) {
             std::wstring path = L"\\\\?\\" + Wide(root);
             for (int i = 0; i < 40; ++i) {
                 path += L"\\a folder of some length";
                 if (!CreateDirectoryW(path.c_str(), nullptr))
                     return false;
             }
             return WriteLongFileText(Ansi(path.substr(4)) + "\\deep.txt", "deep");
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnixLinkSet links;
        RemoveTree(outside);
        ASSERT_TRUE(CreateDirectoryA(outside.c_str(), nullptr));
        ASSERT_TRUE(WriteFileText(outside + "kept.txt", "kept"));
        ASSERT_TRUE(CreateDirectoryA((outside + "inside").c_str(), nullptr));
        ASSERT_TRUE(WriteFileText(outside + "inside\\kept too.txt", "kept too"));
        ASSERT_TRUE(CreateDirectoryA((outside + "empty").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(tree.c_str(), nullptr));
        ASSERT_TRUE(WriteFileText(tree + "\\plain.txt", "plain"));
        if (!c.make(tree, outside, links))
            GTEST_SKIP() << "cannot be made here (no Unix links: not running under Wine?)";
        const Tree before = Snapshot(outside);

        const unsigned long error = RemovePath(tree.c_str());
        EXPECT_EQ(Snapshot(outside), before);
        EXPECT_EQ(LinksOf(outside + "kept.txt"), 1u);
        EXPECT_FALSE(Exists(tree + "\\plain.txt"));
        // Wine follows a link whatever it is asked: the link stays, and with
        // it the folders that hold it, and the removal says it failed.
        const bool linkStays = c.link != nullptr && Exists(work / c.link);
        EXPECT_EQ(Exists(tree), linkStays);
        EXPECT_EQ(error != 0, linkStays) << error;
        links.Clear();
        RemoveTree(tree);
    }
}

// A link in the place of what is to be removed goes as a link, or stays.
TEST(RemovePath, ALinkInThePlaceOfTheTreeIsNeverFollowed) {
    TempFolder work("loader remove");
    const std::string outside = work / "outside\\";
    ASSERT_TRUE(CreateDirectoryA(outside.c_str(), nullptr));
    ASSERT_TRUE(WriteFileText(outside + "kept.txt", "kept"));
    for (const char* target : {"", "kept.txt"}) {
        SCOPED_TRACE(*target != '\0' ? "a link to a file" : "a link to a folder");
        UnixLinkSet links;
        const Tree before = Snapshot(outside);
        if (!links.Make(work / "tree", outside + target))
            GTEST_SKIP() << "no Unix links here (not running under Wine?)";
        const unsigned long error = RemovePath((work / "tree").c_str());
        EXPECT_EQ(Snapshot(outside), before);
        EXPECT_EQ(error != 0, Exists(work / "tree")) << error;
    }
}

TEST(RemovePath, NothingThereIsNoFailure) {
    TempFolder work("loader remove");
    EXPECT_EQ(RemovePath((work / "nothing").c_str()), 0u);
    EXPECT_EQ(RemovePath((work / "no folder\\nothing").c_str()), 0u);
}

// Held for its removal, a folder can be neither renamed away nor removed by
// anyone else; all it holds goes but the entry kept, and then the folder.
TEST(RemovePath, AHeldFolderStaysWhereItIsWhileItIsEmptied) {
    TempFolder work("loader remove");
    const std::string folder = work / "held";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder + "\\inner").c_str(), nullptr));
    ASSERT_TRUE(WriteFileText(folder + "\\inner\\a.txt", "a"));
    ASSERT_TRUE(WriteFileText(folder + "\\b.txt", "b"));
    ASSERT_TRUE(WriteFileText(folder + "\\keep", "keep"));
    OpenedEntry held;
    unsigned long error = 0;
    ASSERT_EQ(OpenEntryAt(folder.c_str(), kHeldFolderAccess, kHeldFolderShare, held, error),
              EntryOpen::Opened)
        << error;
    EXPECT_FALSE(MoveFileA(folder.c_str(), (work / "moved").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(folder.c_str()));

    EXPECT_EQ(EmptyOpenFolder(held, L"keep"), 0u);
    // Asked one by one: Wine's folder search shares no deletion, and fails
    // on a folder so held.
    EXPECT_TRUE(Exists(folder + "\\keep"));
    EXPECT_FALSE(Exists(folder + "\\b.txt"));
    EXPECT_FALSE(Exists(folder + "\\inner"));
    EXPECT_FALSE(RemoveOpenFolder(held)) << "a folder that is not empty went";
    ASSERT_EQ(OpenEntryAt(folder.c_str(), kHeldFolderAccess, kHeldFolderShare, held, error),
              EntryOpen::Opened)
        << error;
    ASSERT_TRUE(DeleteFileA((folder + "\\keep").c_str()));
    EXPECT_TRUE(RemoveOpenFolder(held));
    EXPECT_FALSE(Exists(folder));
}

} // namespace
