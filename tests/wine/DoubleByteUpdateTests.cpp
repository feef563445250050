// The launcher end to end in code page 932 (a process of its own, see
// CMakeLists.txt): names whose last character ends in the byte 0x5C, as ソ
// (0x83 0x5C) and 表 (0x95 0x5C) do, are whole characters, never a separator.
#include "tests/wine/UpdateFixture.h"

namespace {

const char kArguments[] = "double byte";

// Installed as 表示.exe in a folder whose name ends in ソ.
class DoubleByteUpdate : public UpdateFixture {
protected:
    DoubleByteUpdate() : UpdateFixture(Ansi(L"ソフト表 install"), Ansi(L"ソ"), Ansi(L"表示.exe")) {}

    void SetUp() override {
        ASSERT_EQ(GetACP(), 932u)
            << "this test needs Wine in code page 932: LOCPATH=<build>/locale LC_ALL=ja_JP.UTF-8";
        UpdateFixture::SetUp();
    }

    // Starts the launcher; the main program must start from the launcher's
    // own folder with the argument text.
    void RunAndExpectLaunch() {
        DeleteFileA(record.c_str());
        EXPECT_EQ(RunLoader(kArguments), 0u);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " " + kArguments);
    }
};

TEST_F(DoubleByteUpdate, TheLauncherUpdatesAndStartsInItsOwnFolder) {
    MakeTree(package.Path(), {"a.txt", "help\\index.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=help");
    WriteInstalledSettings(package.Path(), "1");

    RunAndExpectLaunch();

    EXPECT_EQ(
        Installed(),
        (Tree{{"a.txt", "a.txt"}, {"help\\", "<dir>"}, {"help\\index.txt", "help\\index.txt"}}));
    EXPECT_EQ(InstalledVersionId(), "2");
}

// The update path names a folder ending in ソ, without a trailing backslash:
// the package settings are its options.ini, not a file ソoptions.ini beside it.
TEST_F(DoubleByteUpdate, AnUpdatePathEndingInATrailByteReadsThePackageInsideIt) {
    const std::string updates = package / Ansi(L"更新ソ");
    ASSERT_TRUE(CreateDirectoryA(updates.c_str(), nullptr));
    MakeTree(updates + "\\", {"a.txt"});
    ASSERT_TRUE(
        WriteFileText(updates + "\\options.ini", "[update]\r\nverid=2\r\nfiles=a.txt\r\ndirs="));
    // What a backslash lost after ソ would read instead.
    MakeTree(package.Path(), {Ansi(L"更新ソdecoy.txt")});
    ASSERT_TRUE(WriteFileText(updates + "options.ini",
                              "[update]\r\nverid=decoy\r\nfiles=decoy.txt\r\ndirs="));
    WriteInstalledSettings(updates, "1");

    RunAndExpectLaunch();

    EXPECT_EQ(Installed(), (Tree{{"a.txt", "a.txt"}}));
    EXPECT_EQ(InstalledVersionId(), "2");
}

} // namespace
