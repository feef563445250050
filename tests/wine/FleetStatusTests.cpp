// The status record each install keeps for the publisher: what it says after
// each kind of start, that it is written only when something changed, and
// that a status file that cannot be written changes nothing else.
#include "tests/wine/UpdateFixture.h"

#include <functional>

namespace {

class FleetStatus : public UpdateFixture {
protected:
    void TearDown() override {
        if (m_readOnly)
            RunUnix("/bin/chmod u+w", install.Path(), "", [] { return true; });
        UpdateFixture::TearDown();
    }

    // install\options.ini with the status key naming records\<computer>.ini.
    void InstallWithStatus(const std::string& updatePath, const char* verid) {
        WriteInstalledSettings(updatePath, verid);
        ASSERT_TRUE(WritePrivateProfileStringA("update", "status",
                                               (records.Path() + "%COMPUTERNAME%.ini").c_str(),
                                               (install / "options.ini").c_str()));
    }

    std::string RecordPath() const {
        char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
        DWORD size = sizeof(name);
        GetComputerNameA(name, &size);
        return records / (std::string(name) + ".ini");
    }

    std::map<std::string, std::string> Status() const { return ReadRecord(RecordPath()); }

    bool MakeInstallReadOnly() {
        m_readOnly = RunUnix("/bin/chmod a-w", install.Path(), "", [&] {
            const std::string probe = install / "probe.tmp";
            const HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                return GetLastError() == ERROR_ACCESS_DENIED;
            CloseHandle(file);
            return false;
        });
        return m_readOnly;
    }

    TempFolder records{"loader status"};
    bool m_readOnly = false;
};

// One start of each kind, and the record it leaves.
TEST_F(FleetStatus, TheRecordTellsHowTheStartWent) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::map<std::string, std::string> expected; // keys the record must hold so
        const char* reason;                          // in the reason, or null for none
    } cases[] = {
        {"current",
         [&] {
             WritePackageSettings("verid=1\r\nfiles=a.txt\r\ndirs=");
             InstallWithStatus(package.Path(), "1");
         },
         {{"outcome", "current"}, {"installed", "1"}, {"package", "1"}, {"failures", "0"}},
         nullptr},
        {"updated",
         [&] {
             WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=");
             InstallWithStatus(package.Path(), "1");
         },
         {{"outcome", "updated"}, {"installed", "2"}, {"package", "2"}},
         nullptr},
        {"unreachable",
         [&] { InstallWithStatus(package / "gone\\", "1"); },
         {{"outcome", "unreachable"}, {"installed", "1"}, {"package", "none"}},
         "the package's id cannot be read"},
        {"refused",
         [&] {
             WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=");
             InstallWithStatus(package.Path(), "1");
             WritePrivateProfileStringA("update", "publickey", "",
                                        (install / "options.ini").c_str());
         },
         {{"outcome", "refused"}, {"installed", "1"}, {"package", "2"}},
         "the installed publickey is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTree(package.Path(), {"a.txt"});
        DeleteFileA(RecordPath().c_str());
        c.arrange();
        DeleteFileA(record.c_str());
        EXPECT_EQ(RunLoader("status"), 0u);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " status");
        std::map<std::string, std::string> status = Status();
        for (const auto& key : c.expected)
            EXPECT_EQ(status[key.first], key.second) << key.first;
        EXPECT_EQ(status["launcher"], install / launcherName);
        EXPECT_EQ(status["updatepath"].empty(), false);
        EXPECT_EQ(status["last_start"].size(), 25u) << status["last_start"];
        EXPECT_NE(status["launcher_version"], "?");
        if (c.reason != nullptr)
            EXPECT_NE(status["reason"].find(c.reason), std::string::npos) << status["reason"];
        else
            EXPECT_EQ(status["reason"], "");
    }
}

// A run that a locked file keeps from landing is pending, with the file and
// the system's reason; each start that fails again counts.
TEST_F(FleetStatus, APendingRunCountsItsFailures) {
    MakeTree(package.Path(), {"a.txt", "held.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt;held.txt\r\ndirs=");
    InstallWithStatus(package.Path(), "1");
    ASSERT_TRUE(WriteFileText(install / "held.txt", "old"));
    HANDLE holder = CreateFileA((install / "held.txt").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    for (const char* failures : {"1", "2"}) {
        RunLoader("pending");
        std::map<std::string, std::string> status = Status();
        EXPECT_EQ(status["outcome"], "pending");
        EXPECT_EQ(status["failures"], failures);
        EXPECT_EQ(status["reason"].find(install / "held.txt: "), 0u) << status["reason"];
    }
    CloseHandle(holder);
    RunLoader("pending");
    EXPECT_EQ(Status()["outcome"], "updated");
    EXPECT_EQ(Status()["failures"], "0");
}

// A start where nothing changed leaves the record as it was: a fleet of
// idle PCs writes once a day each, not at every start.
TEST_F(FleetStatus, AnUnchangedStartLeavesTheRecordAlone) {
    WritePackageSettings("verid=1\r\nfiles=\r\ndirs=");
    InstallWithStatus(package.Path(), "1");
    RunLoader("first");
    const std::string written = ReadFileText(RecordPath());
    ASSERT_FALSE(written.empty());
    ASSERT_TRUE(MakeFileOld(RecordPath()));
    const unsigned long long stamped = LastWriteTime(RecordPath());
    RunLoader("second");
    EXPECT_EQ(ReadFileText(RecordPath()), written);
    EXPECT_EQ(LastWriteTime(RecordPath()), stamped);
}

// Whatever stands in the way of the record, the update and the start go on
// as without it, and nothing half written is left.
TEST_F(FleetStatus, ARecordThatCannotBeWrittenChangesNothingElse) {
    const struct {
        const char* name;
        std::string setting;
    } cases[] = {
        {"a folder that does not exist", records / "missing\\pc.ini"},
        {"a folder where the record should be", records.Path()},
        {"a path beyond the limit", records / (std::string(250, 'x') + ".ini")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTree(package.Path(), {"a.txt"});
        WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=");
        WriteInstalledSettings(package.Path(), "1");
        WritePrivateProfileStringA("update", "status", c.setting.c_str(),
                                   (install / "options.ini").c_str());
        DeleteFileA(record.c_str());
        EXPECT_EQ(RunLoader("unwritable"), 0u);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " unwritable");
        EXPECT_EQ(InstalledVersionId(), "2");
        EXPECT_EQ(Snapshot(records.Path()), Tree{});
    }

    // A record garbled by someone else is replaced by a whole one.
    ASSERT_TRUE(WriteFileText(RecordPath(), "\x01garbled[status\r\noutcome"));
    InstallWithStatus(package.Path(), "1");
    RunLoader("garbled");
    EXPECT_EQ(Status()["outcome"], "updated");
}

// Installed where this user cannot write: no box, no copy, the program at
// once, and the record and the log say why.
TEST_F(FleetStatus, AnInstallTheUserCannotWriteShowsNoBox) {
    MakeTree(package.Path(), {"a.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=");
    InstallWithStatus(package.Path(), "1");
    // The watch sees the box of a run that can write.
    ASSERT_TRUE(RunWatchingForTheBox("writable"));
    ASSERT_EQ(InstalledVersionId(), "2");
    MakeTree(package.Path(), {"b.txt"});
    WritePackageSettings("verid=3\r\nfiles=b.txt\r\ndirs=");
    if (!MakeInstallReadOnly())
        GTEST_SKIP() << "the install folder cannot be made read-only for this user";
    EXPECT_FALSE(RunWatchingForTheBox("locked"));
    EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " locked");
    EXPECT_EQ(InstalledVersionId(), "2");
    EXPECT_FALSE(FileExists(install / "b.txt"));
    std::map<std::string, std::string> status = Status();
    EXPECT_EQ(status["outcome"], "not-writable");
    char user[257] = "";
    DWORD size = sizeof(user);
    GetUserNameA(user, &size);
    EXPECT_NE(status["reason"].find(std::string("the user ") + user + " cannot create files in"),
              std::string::npos)
        << status["reason"];
}

} // namespace
