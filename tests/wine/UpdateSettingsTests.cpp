// The two "options.ini" files: the installed one in a folder of the test's
// own, the package one in another.
#include "settings/InstalledSettings.h"
#include "settings/PackageSettings.h"
#include "settings/SettingsFile.h"

#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The attributes are reset first because DeleteFileA refuses a read-only file. Neither result is
// looked at, so a path without a file is no error.
void RemoveFile(const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

// The members are built in the order they stand here: installed needs launcherFolder, and settings
// needs installed, so moving them would read a member before it exists. GoogleTest builds a new
// fixture for each test, so no test starts with the settings of another.
class UpdateSettings : public ::testing::Test {
protected:
    // A failed ASSERT leaves just this helper: the failure is recorded, but the calling test runs
    // on.
    void Install(const std::string& text) const { ASSERT_TRUE(WriteFileText(installed, text)); }
    // Path() already ends in a backslash, so the value is written in its finished form; the form
    // without one has a test of its own below.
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
    // The installed settings as a start reads them, and the package settings
    // they lead to.
    InstalledSettings Installed() const { return ReadInstalledSettings(settings); }
    // Each call reads both files: the installed one for updatePath, then the package file found
    // there. A test may therefore change either file between two expectations and see the change
    // at once.
    PackageSettings Pkg() const { return ReadPackageSettings(Installed().updatePath); }
    TempFolder package{"loader package"};
};

TEST_F(UpdateSettings, WithoutInstalledFileThePackageIsLookedUpUnderTheBareName) {
    // An absent file gives different defaults: the path reads as empty, the id as "none".
    EXPECT_STREQ(Installed().updatePath, "");
    EXPECT_STREQ(Installed().versionId, "none");

    // The profile functions take a bare name from the Windows folder, never
    // from the current folder or from beside the program.
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    const std::string bare = std::string(windows) + "\\options.ini";
    // Checked before anything is written, since the test later creates and deletes a file of
    // exactly this name and would otherwise destroy one that was there before.
    ASSERT_FALSE(FileExists(bare)) << "a stray " << bare << " would decide this test";
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(package.Path().c_str()));
    // A bait: if the bare name were looked up in the current folder, the id would read "from
    // current folder" and not "none".
    Package("[update]\r\nverid=from current folder\r\n");

    EXPECT_STREQ(Pkg().versionId, "none");
    EXPECT_STREQ(Pkg().files, "none");
    EXPECT_STREQ(Pkg().dirs, "none");

    // The same lookup with the same empty path now succeeds, which shows that the "none" values
    // above came from the absent file and not from the empty path itself.
    ASSERT_TRUE(WriteFileText(bare, "[update]\r\nverid=bare\r\nfiles=a.dll\r\ndirs=data\r\n"));
    EXPECT_STREQ(Pkg().versionId, "bare");
    EXPECT_STREQ(Pkg().files, "a.dll");
    EXPECT_STREQ(Pkg().dirs, "data");
    // Left behind, the file would stop the next run at the check for a stray one.
    RemoveFile(bare);
    SetCurrentDirectoryA(saved);
}

TEST_F(UpdateSettings, UpdatePathEndsInOneBackslashAndLeadsToThePackageFile) {
    // Cuts the one trailing backslash of Path(), which gives the spelling a person is likely to
    // write.
    const std::string folder = package.Path().substr(0, package.Path().size() - 1);
    // A missing backslash is added and a present one is not doubled. The empty path stays empty: a
    // lone "\" would mean the root of the current drive. The share does not have to exist, as
    // reading the setting does not visit it.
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
        EXPECT_EQ(std::string(Installed().updatePath), c.read);
    }

    // Both spellings have to reach the same package file, not just read as the same text.
    for (const std::string& written : {folder, folder + "\\"}) {
        Install("[update]\r\nupdatepath=" + written + "\r\n");
        EXPECT_STREQ(Pkg().versionId, "7");
        EXPECT_STREQ(Pkg().files, "a.dll;b.dll");
        EXPECT_STREQ(Pkg().dirs, "data");
    }
}

TEST_F(UpdateSettings, MissingKeysReadAsTheDefaultAndEmptyKeysAsEmpty) {
    InstallPointingAtPackage();
    // A key that is present without a value is a statement of its own and must not turn into the
    // default "none".
    Package("[update]\r\nverid=\r\nfiles=\r\ndirs=\r\n");
    EXPECT_STREQ(Pkg().versionId, "");
    EXPECT_STREQ(Pkg().files, "");
    EXPECT_STREQ(Pkg().dirs, "");

    // The same keys in another section do not count, so all three read as missing.
    Package("[other]\r\nverid=1\r\nfiles=a\r\ndirs=b\r\n");
    EXPECT_STREQ(Pkg().versionId, "none");
    EXPECT_STREQ(Pkg().files, "none");
    EXPECT_STREQ(Pkg().dirs, "none");

    Install("[update]\r\nverid=\r\nupdatepath=\r\n");
    EXPECT_STREQ(Installed().versionId, "");
    EXPECT_STREQ(Installed().updatePath, "");
    // Here the key itself is gone, so "none" comes back where the empty key just above gave "".
    Install("[update]\r\n");
    EXPECT_STREQ(Installed().versionId, "none");
}

TEST_F(UpdateSettings, EveryCallReadsTheFileAnew) {
    InstallPointingAtPackage();
    Package("[update]\r\nverid=1\r\n");
    EXPECT_STREQ(Pkg().versionId, "1");
    Package("[update]\r\nverid=2\r\n");
    EXPECT_STREQ(Pkg().versionId, "2");

    // Now the installed file changes and not the package file. Pkg() follows the new updatepath,
    // and the two ids stay apart: "other" from the package, "a" from the installation.
    TempFolder other("loader other package");
    ASSERT_TRUE(WriteFileText(other / "options.ini", "[update]\r\nverid=other\r\n"));
    Install("[update]\r\nupdatepath=" + other.Path() + "\r\nverid=a\r\n");
    EXPECT_STREQ(Pkg().versionId, "other");
    EXPECT_STREQ(Installed().versionId, "a");
}

TEST_F(UpdateSettings, LongValuesAreCutToTheirBuffers) {
    const std::string id300(300, 'v');
    const std::string list1500 = [] {
        std::string list;
        // Each name carries the length of the list before it: "file0.dll;" has 10 characters, so
        // "file10.dll;" follows, then "file21.dll;". No two names are alike, so text lost or
        // repeated in the middle shows in the comparison. The loop stops at the first length of
        // 1500 or more, well beyond the 1023 that are kept.
        while (list.size() < 1500)
            list += "file" + std::to_string(list.size()) + ".dll;";
        return list;
    }();
    InstallPointingAtPackage();
    Package("[update]\r\nverid=" + id300 + "\r\nfiles=" + list1500 + "\r\ndirs=" + list1500 +
            "\r\n");
    // The limits are one short of 256 and 1024, which leaves room for the terminating zero. The
    // beginning of the value is kept and the rest dropped without an error.
    EXPECT_EQ(std::string(Pkg().versionId), id300.substr(0, 255));
    EXPECT_EQ(std::string(Pkg().files), list1500.substr(0, 1023));
    EXPECT_EQ(std::string(Pkg().dirs), list1500.substr(0, 1023));

    // Written back cut, the installed id equals the package id at the next check.
    Install("[update]\r\nupdatepath=" + package.Path() + "\r\nverid=" + id300 + "\r\n");
    const CString installedId = Installed().versionId;
    EXPECT_EQ(installedId.GetLength(), 255);
    WriteInstalledVersionId(Installed(), installedId);
    EXPECT_TRUE(Installed().versionId == installedId);
    // Both ids are cut at the same 255 characters. With different limits a 300 character id would
    // differ from its own copy at each comparison.
    EXPECT_TRUE(Installed().versionId == Pkg().versionId);
    // The line break in the searched text matters: in the former line of 300 characters another
    // "v" follows the 255th, so a match proves that the cut id was written.
    EXPECT_NE(ReadFileText(installed).find("verid=" + id300.substr(0, 255) + "\r\n"),
              std::string::npos);

    // 3 characters for the drive and 297 more make 300.
    const std::string path300 = "C:\\" + std::string(297, 'p');
    Install("[update]\r\nupdatepath=" + path300 + "\r\n");
    // The cut comes first and the backslash after it: 259 characters are kept, and the result is
    // 260 long with its ending intact.
    EXPECT_EQ(std::string(Installed().updatePath), path300.substr(0, 259) + "\\");
}

TEST_F(UpdateSettings, WriterSetsVeridAndKeepsEveryOtherLine) {
    // An empty before stands for no file at all. In "verid replaced" the id under [update] goes
    // from 41 to 42 while the verid under [other] stays "keep", so the writer has to respect
    // sections. A missing section is expected after the existing ones, a missing key after the
    // existing keys of its section.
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
        // Takes away what the case before left, so that "no file" holds wherever it stands in the
        // table.
        RemoveFile(installed);
        if (!c.before.empty())
            Install(c.before);
        WriteInstalledVersionId(Installed(), "42");
        EXPECT_STREQ(Installed().versionId, "42");
        // Blank lines are the writer's own layout.
        std::vector<std::string> lines;
        for (const std::string& line : SplitLines(ReadFileText(installed)))
            if (!line.empty())
                lines.push_back(line);
        // The whole list is compared in order, so a line that was lost, added or moved fails as
        // well as a wrong id.
        EXPECT_EQ(lines, c.after);
    }
}

TEST_F(UpdateSettings, PackageFileIsNeverWritten) {
    InstallPointingAtPackage();
    const std::string text = "[update]\r\nfiles=a.dll\r\n";
    Package(text);
    const unsigned long long before = LastWriteTime(package / "options.ini");
    // Lets the clock move on, so that a rewrite with the same text would still show as a later
    // write time. Comparing the text alone would miss it.
    Sleep(20);

    // Reading missing keys must not put their defaults into the file, and writing the installed id
    // must not reach the package; the text and the time below cover both.
    EXPECT_STREQ(Pkg().versionId, "none");
    EXPECT_STREQ(Pkg().dirs, "none");
    WriteInstalledVersionId(Installed(), "5");
    EXPECT_STREQ(Installed().versionId, "5");

    EXPECT_EQ(ReadFileText(package / "options.ini"), text);
    EXPECT_EQ(LastWriteTime(package / "options.ini"), before);
}

TEST_F(UpdateSettings, APackageSettingsFileIsFoundOnlyWhereItCanBeSeen) {
    Package("[update]\r\nverid=1\r\ndirs=data\r\n");
    TempFolder empty("loader empty package");
    // The empty path counts as found although the test puts no file there: it leads to the bare
    // name, which the profile functions look up in a folder of their own. The other paths name a
    // definite place, and there a missing file, folder or server gives false.
    const struct {
        const char* label;
        std::string updatePath;
        bool found;
    } cases[] = {
        {"package", package.Path(), true},
        {"folder without options.ini", empty.Path(), false},
        {"folder gone", package.Path() + "gone\\", false},
        {"share gone", "\\\\nosuchserver\\share\\", false},
        {"empty: the platform's own business", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ReadPackageSettings(c.updatePath.c_str()).found, c.found);
        // A value that neither a list nor a default would produce, so that an output left alone
        // can be told from one set to "" or "none".
        CString dirs = "before";
        EXPECT_EQ(ReadPackageFolderList(c.updatePath.c_str(), dirs), c.found);
        if (!c.found) {
            EXPECT_STREQ(dirs, "before") << "a list that cannot be read is no list";
        }
    }
    CString dirs;
    ASSERT_TRUE(ReadPackageFolderList(package.Path().c_str(), dirs));
    EXPECT_STREQ(dirs, "data");
}

TEST_F(UpdateSettings, APublishedSettingsFileReadsBackAsWritten) {
    // The flags say whether a key is there, the strings what it holds. The first and the last case
    // both have empty rings, but just the last has the key, and this difference has to survive the
    // file.
    const struct {
        bool skipUnchanged;
        bool hasRings;
        const char* rings;
        bool hasRollout;
        const char* rollout;
    } cases[] = {
        {false, false, "", false, ""},
        {true, true, "pilot;IT", true, "25"},
        {false, true, "", true, "abc"}, // kept as written: the launcher judges them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rings);
        PackageSettings written;
        written.versionId = "2.1";
        written.files = "2.1\\*";
        // Has to come back as "" and not as "none", so the formatter must write the key even
        // without a value.
        written.dirs = "";
        written.skipUnchanged = c.skipUnchanged;
        written.hasRings = c.hasRings;
        written.rings = c.rings;
        written.hasRollout = c.hasRollout;
        written.rollout = c.rollout;
        // The text goes through a real file, so the formatter and the reader are held to the same
        // names, section and line ends.
        ASSERT_TRUE(
            WriteFileText(package / "options.ini", std::string(FormatPackageSettings(written))));
        const PackageSettings read = ReadPackageSettings(package.Path().c_str());
        EXPECT_TRUE(read.found);
        EXPECT_STREQ(read.versionId, "2.1");
        EXPECT_STREQ(read.files, "2.1\\*");
        EXPECT_STREQ(read.dirs, "");
        EXPECT_EQ(read.skipUnchanged, c.skipUnchanged);
        EXPECT_EQ(read.hasRings, c.hasRings);
        EXPECT_STREQ(read.rings, c.rings);
        EXPECT_EQ(read.hasRollout, c.hasRollout);
        EXPECT_STREQ(read.rollout, c.rollout);
    }
}

TEST_F(UpdateSettings, RawSettingsTellMissingFromEmptyAndKeepLongValues) {
    const std::string id300(300, 'v');
    Package("[update]\r\nverid=" + id300 + "\r\nfiles=\r\n");
    const CString file = (package / "options.ini").c_str();
    // The same 300 characters that ReadPackageSettings cuts to 255 come back whole here.
    const RawSetting verid = ReadRawSetting(file, "verid");
    EXPECT_TRUE(verid.present);
    EXPECT_EQ(std::string(verid.value), id300) << "lint must see what the launcher cuts";
    // "files" is there without a value, "dirs" is not there: both values would look alike, so
    // present has to tell them apart.
    EXPECT_TRUE(ReadRawSetting(file, "files").present);
    EXPECT_STREQ(ReadRawSetting(file, "files").value, "");
    EXPECT_FALSE(ReadRawSetting(file, "dirs").present);
}

TEST_F(UpdateSettings, KeptKeysComeBackOnlyWhereTheNewFileLacksThem) {
    // A key in the new file wins, even when it is empty: "log=" stays empty and is not filled with
    // the old path. The keys are judged one by one, so in the second case the new updatepath stays
    // while the old log returns.
    const struct {
        const char* label;
        std::string replacement;
        std::string updatePath;
        std::string log;
    } cases[] = {
        {"both dropped", "[update]\r\nverid=2\r\n", "\\\\srv\\upd\\", "%TEMP%\\l.log"},
        {"own updatepath", "[update]\r\nupdatepath=D:\\new\r\n", "D:\\new\\", "%TEMP%\\l.log"},
        {"empty log stays empty", "[update]\r\nlog=\r\n", "\\\\srv\\upd\\", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Install("[update]\r\nupdatepath=\\\\srv\\upd\r\nlog=%TEMP%\\l.log\r\n");
        // Has to be read before the next line replaces the whole file, as the old values are gone
        // from the disk after that.
        const InstalledSettings kept = Installed();
        Install(c.replacement);
        RestoreKeptSettings(kept);
        // The backslash comes from reading, as the values were written without one; the log is
        // expected as written, with %TEMP% not expanded.
        EXPECT_EQ(std::string(Installed().updatePath), c.updatePath);
        EXPECT_EQ(std::string(Installed().log), c.log);
    }
}

} // namespace
