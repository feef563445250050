// Runs in a process of its own in code page 932 (see CMakeLists.txt), where the
// second byte of many characters is 0x5C, the backslash: names ending in such
// a character must neither lose a separator nor be cut at it.
#include "framework/SystemCodePage.h"
#include "update/copy/TreeCopy.h"

#include "tests/wine/CopyChecks.h"
#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The names as the file system holds them, in code page 932.
Tree Expected(const std::map<std::wstring, std::wstring>& entries) {
    Tree tree;
    for (const auto& entry : entries)
        tree[Ansi(entry.first)] = entry.second == L"<dir>" ? "<dir>" : Ansi(entry.second);
    return tree;
}

class DoubleByteCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 932u)
            << "this test needs Wine in code page 932: LOCPATH=<build>/locale LC_ALL=ja_JP.UTF-8";
        // What the framework's start-up does for the launcher.
        UseSystemCodePageForSearches();

        ASSERT_NE(Ansi(L"ソ表").find('\\'), std::string::npos) << "no trail byte 0x5C";
        for (const wchar_t* made :
             {L"Pkg", L"Pkg\\ソフト表", L"Pkg\\ソフト表\\ソ", L"Pkg\\ソフト表\\表x", L"App"})
            ASSERT_TRUE(CreateDirectoryA(Ansi(root + made).c_str(), nullptr));
        for (const wchar_t* file :
             {L"Pkg\\ソフト表\\表示.txt", L"Pkg\\ソフト表\\予定表.txt",
              L"Pkg\\ソフト表\\ソ\\データソ.txt", L"Pkg\\ソフト表\\表x\\ソース 表.dat",
              L"Pkg\\表.dll", L"Pkg\\ソ.dll"})
            ASSERT_TRUE(WriteFileText(Ansi(root + file), Ansi(file))) << Ansi(file);
    }

    TempFolder folder{"loader double byte"};
    const std::wstring root = Wide(folder.Path());
};

TEST_F(DoubleByteCopy, TreeAndMatchesArriveUnderTheirOwnNames) {
    const std::map<std::wstring, std::wstring> tree = {
        {L"ソフト表\\", L"<dir>"},
        {L"ソフト表\\表示.txt", L"Pkg\\ソフト表\\表示.txt"},
        {L"ソフト表\\予定表.txt", L"Pkg\\ソフト表\\予定表.txt"},
        {L"ソフト表\\ソ\\", L"<dir>"},
        {L"ソフト表\\ソ\\データソ.txt", L"Pkg\\ソフト表\\ソ\\データソ.txt"},
        {L"ソフト表\\表x\\", L"<dir>"},
        {L"ソフト表\\表x\\ソース 表.dat", L"Pkg\\ソフト表\\表x\\ソース 表.dat"},
    };
    const std::string app = Ansi(root + L"App\\");
    for (const wchar_t* source : {L"Pkg\\ソフト表", L"Pkg\\ソフト表\\"}) {
        SCOPED_TRACE(Ansi(source));
        RemoveTree(app);
        ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
        CopyFolderTree(Ansi(root + source).c_str(), app.c_str(), DiskCopy().Walk());
        EXPECT_EQ(Snapshot(app), Expected(tree));
    }

    RemoveTree(app);
    ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
    CopyMatchingFiles(Ansi(root + L"Pkg\\*").c_str(), app.c_str(), true, DiskCopy().Walk());
    std::map<std::wstring, std::wstring> matches = tree;
    matches[L"表.dll"] = L"Pkg\\表.dll";
    matches[L"ソ.dll"] = L"Pkg\\ソ.dll";
    EXPECT_EQ(Snapshot(app), Expected(matches));
}

} // namespace
