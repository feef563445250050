// Runs in a process of its own in code page 932 (see CMakeLists.txt), where the
// second byte of many characters is 0x5C, the backslash: names ending in such
// a character must neither lose a separator nor be cut at it.
#include "framework/CodePage.h"
#include "update/CopyEngine.h"

#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::string Ansi(const std::wstring& text) {
    std::string bytes(text.size() * 2, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      &bytes[0], static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(n > 0 ? n : 0);
    return bytes;
}

// Relative path -> content, with the names as the file system holds them.
void AddWideSnapshot(const std::wstring& folder, const std::wstring& relative,
                     std::map<std::wstring, std::string>& entries) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entries[relative + name + L"\\"] = "<dir>";
            AddWideSnapshot(folder, relative + name + L"\\", entries);
        } else {
            entries[relative + name] = ReadFileText(Ansi(folder + relative + name));
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

std::map<std::wstring, std::string> WideSnapshot(const std::wstring& folder) {
    std::map<std::wstring, std::string> entries;
    AddWideSnapshot(folder, L"", entries);
    return entries;
}

class DoubleByteCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 932u)
            << "this test needs Wine in code page 932: LOCPATH=<build>/locale LC_ALL=ja_JP.UTF-8";
        // What the framework's start-up does for the launcher.
        CPINFO info;
        ASSERT_TRUE(GetCPInfo(GetACP(), &info));
        SetMultibyteCodePage(GetACP(), info.LeadByte);

        ASSERT_NE(Ansi(L"ソ表").find('\\'), std::string::npos) << "no trail byte 0x5C";
        for (const wchar_t* folder :
             {L"Pkg", L"Pkg\\ソフト表", L"Pkg\\ソフト表\\ソ", L"Pkg\\ソフト表\\表x", L"App"})
            ASSERT_TRUE(CreateDirectoryA(Ansi(root + folder).c_str(), nullptr));
        for (const wchar_t* file :
             {L"Pkg\\ソフト表\\表示.txt", L"Pkg\\ソフト表\\予定表.txt",
              L"Pkg\\ソフト表\\ソ\\データソ.txt", L"Pkg\\ソフト表\\表x\\ソース 表.dat",
              L"Pkg\\表.dll", L"Pkg\\ソ.dll"})
            ASSERT_TRUE(WriteFileText(Ansi(root + file), Ansi(file))) << Ansi(file);
    }

    void TearDown() override { SetMultibyteCodePage(0, nullptr); }

    TempFolder folder{"loader double byte"};
    const std::wstring root = Wide(folder.Path());
};

TEST_F(DoubleByteCopy, TreeAndMatchesArriveUnderTheirOwnNames) {
    const std::map<std::wstring, std::string> tree = {
        {L"ソフト表\\", "<dir>"},
        {L"ソフト表\\表示.txt", Ansi(L"Pkg\\ソフト表\\表示.txt")},
        {L"ソフト表\\予定表.txt", Ansi(L"Pkg\\ソフト表\\予定表.txt")},
        {L"ソフト表\\ソ\\", "<dir>"},
        {L"ソフト表\\ソ\\データソ.txt", Ansi(L"Pkg\\ソフト表\\ソ\\データソ.txt")},
        {L"ソフト表\\表x\\", "<dir>"},
        {L"ソフト表\\表x\\ソース 表.dat", Ansi(L"Pkg\\ソフト表\\表x\\ソース 表.dat")},
    };
    const std::wstring app = root + L"App\\";
    for (const wchar_t* source : {L"Pkg\\ソフト表", L"Pkg\\ソフト表\\"}) {
        SCOPED_TRACE(Ansi(source));
        RemoveTree(Ansi(app));
        ASSERT_TRUE(CreateDirectoryA(Ansi(app).c_str(), nullptr));
        CopyFolderTree(Ansi(root + source).c_str(), Ansi(app).c_str());
        EXPECT_EQ(WideSnapshot(app), tree);
    }

    RemoveTree(Ansi(app));
    ASSERT_TRUE(CreateDirectoryA(Ansi(app).c_str(), nullptr));
    CopyMatchingFiles(Ansi(root + L"Pkg\\*").c_str(), Ansi(app).c_str(), true);
    std::map<std::wstring, std::string> matches = tree;
    matches[L"表.dll"] = Ansi(L"Pkg\\表.dll");
    matches[L"ソ.dll"] = Ansi(L"Pkg\\ソ.dll");
    EXPECT_EQ(WideSnapshot(app), matches);
}

} // namespace
