// The two "options.ini" files: the installed one in a folder of the test's
// own, the package one in another.
#include "settings/UpdateSettings.h"

#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void RemoveFile(const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

class UpdateSettings : public ::testing::Test {
protected:
    void Install(const std::string& text) const { ASSERT_TRUE(WriteFileText(installed, text)); }
    void InstallPointingAtPackage() const {
        Install("[update]\r\nupdatepath=" + package.Path() + "\r\n");
    }
    void Package(const std::string& text) const {
        ASSERT_TRUE(WriteFileText(package / "options.ini", text));
    }

    TempFolder launcherFolder{"loader launcher"};
    const std::string installed = launcherFolder / "options.ini";
    // What the functions are handed.
    const CString settings = installed.c_str();
    TempFolder package{"loader package"};
};

TEST_F(UpdateSettings, WithoutInstalledFileThePackageIsLookedUpUnderTheBareName) {
    EXPECT_STREQ(ReadUpdatePath(settings), "");
    EXPECT_STREQ(ReadInstalledVersionId(settings), "none");

    // The profile functions take a bare name from the Windows folder, never
    // from the current folder or from beside the program.
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    const std::string bare = std::string(windows) + "\\options.ini";
    ASSERT_FALSE(FileExists(bare)) << "a stray " << bare << " would decide this test";
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(package.Path().c_str()));
    Package("[update]\r\nverid=from current folder\r\n");

    EXPECT_STREQ(ReadPackageVersionId(settings), "none");
    EXPECT_STREQ(ReadPackageFileList(settings), "none");
    EXPECT_STREQ(ReadPackageFolderList(settings), "none");

    ASSERT_TRUE(WriteFileText(bare, "[update]\r\nverid=bare\r\nfiles=a.dll\r\ndirs=data\r\n"));
    EXPECT_STREQ(ReadPackageVersionId(settings), "bare");
    EXPECT_STREQ(ReadPackageFileList(settings), "a.dll");
    EXPECT_STREQ(ReadPackageFolderList(settings), "data");
    RemoveFile(bare);
    SetCurrentDirectoryA(saved);
}

TEST_F(UpdateSettings, UpdatePathEndsInOneBackslashAndLeadsToThePackageFile) {
    const std::string folder = package.Path().substr(0, package.Path().size() - 1);
    const struct {
        std::string written;
        std::string read;
    } cases[] = {
        {folder, folder + "\\"},
        {folder + "\\", folder + "\\"},
        {"", ""},
        {"\\\\fileserver\\updates", "\\\\fileserver\\updates\\"},
    };
    Package("[update]\r\nverid=7\r\nfiles=a.dll;b.dll\r\ndirs=data\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        Install("[update]\r\nupdatepath=" + c.written + "\r\n");
        EXPECT_EQ(std::string(ReadUpdatePath(settings)), c.read);
    }

    for (const std::string& written : {folder, folder + "\\"}) {
        Install("[update]\r\nupdatepath=" + written + "\r\n");
        EXPECT_STREQ(ReadPackageVersionId(settings), "7");
        EXPECT_STREQ(ReadPackageFileList(settings), "a.dll;b.dll");
        EXPECT_STREQ(ReadPackageFolderList(settings), "data");
    }
}

TEST_F(UpdateSettings, MissingKeysReadAsTheDefaultAndEmptyKeysAsEmpty) {
    InstallPointingAtPackage();
    Package("[update]\r\nverid=\r\nfiles=\r\ndirs=\r\n");
    EXPECT_STREQ(ReadPackageVersionId(settings), "");
    EXPECT_STREQ(ReadPackageFileList(settings), "");
    EXPECT_STREQ(ReadPackageFolderList(settings), "");

    Package("[other]\r\nverid=1\r\nfiles=a\r\ndirs=b\r\n");
    EXPECT_STREQ(ReadPackageVersionId(settings), "none");
    EXPECT_STREQ(ReadPackageFileList(settings), "none");
    EXPECT_STREQ(ReadPackageFolderList(settings), "none");

    Install("[update]\r\nverid=\r\nupdatepath=\r\n");
    EXPECT_STREQ(ReadInstalledVersionId(settings), "");
    EXPECT_STREQ(ReadUpdatePath(settings), "");
    Install("[update]\r\n");
    EXPECT_STREQ(ReadInstalledVersionId(settings), "none");
}

TEST_F(UpdateSettings, EveryCallReadsTheFileAnew) {
    InstallPointingAtPackage();
    Package("[update]\r\nverid=1\r\n");
    EXPECT_STREQ(ReadPackageVersionId(settings), "1");
    Package("[update]\r\nverid=2\r\n");
    EXPECT_STREQ(ReadPackageVersionId(settings), "2");

    TempFolder other("loader other package");
    ASSERT_TRUE(WriteFileText(other / "options.ini", "[update]\r\nverid=other\r\n"));
    Install("[update]\r\nupdatepath=" + other.Path() + "\r\nverid=a\r\n");
    EXPECT_STREQ(ReadPackageVersionId(settings), "other");
    EXPECT_STREQ(ReadInstalledVersionId(settings), "a");
}

TEST_F(UpdateSettings, LongValuesAreCutToTheirBuffers) {
    const std::string id300(300, 'v');
    const std::string list1500 = [] {
        std::string list;
        while (list.size() < 1500)
            list += "file" + std::to_string(list.size()) + ".dll;";
        return list;
    }();
    InstallPointingAtPackage();
    Package("[update]\r\nverid=" + id300 + "\r\nfiles=" + list1500 + "\r\ndirs=" + list1500 +
            "\r\n");
    EXPECT_EQ(std::string(ReadPackageVersionId(settings)), id300.substr(0, 255));
    EXPECT_EQ(std::string(ReadPackageFileList(settings)), list1500.substr(0, 1023));
    EXPECT_EQ(std::string(ReadPackageFolderList(settings)), list1500.substr(0, 1023));

    // Written back cut, the installed id equals the package id at the next check.
    Install("[update]\r\nupdatepath=" + package.Path() + "\r\nverid=" + id300 + "\r\n");
    const CString installedId = ReadInstalledVersionId(settings);
    EXPECT_EQ(installedId.GetLength(), 255);
    WriteInstalledVersionId(settings, installedId);
    EXPECT_TRUE(ReadInstalledVersionId(settings) == installedId);
    EXPECT_TRUE(ReadInstalledVersionId(settings) == ReadPackageVersionId(settings));
    EXPECT_NE(ReadFileText(installed).find("verid=" + id300.substr(0, 255) + "\r\n"),
              std::string::npos);

    const std::string path300 = "C:\\" + std::string(297, 'p');
    Install("[update]\r\nupdatepath=" + path300 + "\r\n");
    EXPECT_EQ(std::string(ReadUpdatePath(settings)), path300.substr(0, 259) + "\\");
}

TEST_F(UpdateSettings, WriterSetsVeridAndKeepsEveryOtherLine) {
    const struct {
        const char* label;
        std::string before;
        std::vector<std::string> after;
    } cases[] = {
        {"no file", "", {"[update]", "verid=42"}},
        {"verid replaced",
         "; installed copy\r\n[update]\r\nupdatepath=\\\\server\\updates\r\nverid=41\r\n"
         "[other]\r\nverid=keep\r\nx=1\r\n",
         {"; installed copy", "[update]", "updatepath=\\\\server\\updates", "verid=42", "[other]",
          "verid=keep", "x=1"}},
        {"section added",
         "[other]\r\nkey=value\r\n",
         {"[other]", "key=value", "[update]", "verid=42"}},
        {"key added",
         "[update]\r\nupdatepath=C:\\Pkg\\\r\n",
         {"[update]", "updatepath=C:\\Pkg\\", "verid=42"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveFile(installed);
        if (!c.before.empty())
            Install(c.before);
        WriteInstalledVersionId(settings, "42");
        EXPECT_STREQ(ReadInstalledVersionId(settings), "42");
        // Blank lines are the writer's own layout.
        std::vector<std::string> lines;
        for (const std::string& line : SplitLines(ReadFileText(installed)))
            if (!line.empty())
                lines.push_back(line);
        EXPECT_EQ(lines, c.after);
    }
}

TEST_F(UpdateSettings, PackageFileIsNeverWritten) {
    InstallPointingAtPackage();
    const std::string text = "[update]\r\nfiles=a.dll\r\n";
    Package(text);
    const unsigned long long before = LastWriteTime(package / "options.ini");
    Sleep(20);

    EXPECT_STREQ(ReadPackageVersionId(settings), "none");
    EXPECT_STREQ(ReadPackageFolderList(settings), "none");
    WriteInstalledVersionId(settings, "5");
    EXPECT_STREQ(ReadInstalledVersionId(settings), "5");

    EXPECT_EQ(ReadFileText(package / "options.ini"), text);
    EXPECT_EQ(LastWriteTime(package / "options.ini"), before);
}

} // namespace
