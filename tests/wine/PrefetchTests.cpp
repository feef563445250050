// Prefetch: a package staged while the program runs is taken by the next
// start's run, file by file, only where it still matches the package; the
// run is judged and recorded as without it.
#include "settings/InstalledSettings.h"
#include "settings/StageSettings.h"
#include "system/FileIdentity.h"
#include "tests/wine/PackFixture.h"
#include "update/copy/CopyRules.h"
#include "update/run/UpdateCheck.h"
#include "update/stage/PackageStage.h"

#include <string>

namespace {

// Cancels the stage once so many files have been staged.
class CancelAfter : public CopyProgress {
public:
    explicit CancelAfter(int files) : m_left(files) {}
    void FileStarted(const CString&, unsigned long long) override {}
    void FileCopied(unsigned long long) override {}
    void FileEnded() override { --m_left; }
    bool Cancelled() const override { return m_left <= 0; }

private:
    int m_left;
};

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    EXPECT_TRUE(ReadFileIdentity(path.c_str(), identity)) << path;
    return identity;
}

class Prefetch : public PackFixture {
public:
    // For the cases' own steps.
    std::string InstallFile(const std::string& name) const { return install / name; }
    std::string Stage() const { return install / "~ldr.stage\\"; }
    std::string Staged(const std::string& name) const { return Stage() + "files\\" + name; }

    void Install(const std::string& verid, const std::string& more = "") {
        ASSERT_TRUE(WriteFileText(install / "options.ini",
                                  "[update]\r\nupdatepath=" + package.Path() + "\r\nverid=" +
                                      verid + "\r\nlog=update.log\r\nprefetch=10\r\n" + more));
    }

    // An unsigned package of the given files, each holding its name and tag.
    void Publish(const std::string& verid, const std::vector<std::string>& names,
                 const std::string& tag) {
        std::string files;
        for (const std::string& name : names) {
            ASSERT_TRUE(WriteFileText(package / name, name + " " + tag));
            files += (files.empty() ? "" : ";") + name;
        }
        WritePackageSettings("verid=" + verid + "\r\nfiles=" + files + "\r\ndirs=");
    }

protected:
    StageResult StageNow() const {
        CancelAfter never(1 << 30);
        return StagePackage(install.Path().c_str(), never);
    }

    UpdateCheckResult CheckNow() const {
        return RunUpdateCheck(install.Path().c_str(),
                              ReadInstalledSettings((install / "options.ini").c_str()));
    }

    std::string Log() const { return ReadFileText(install / "update.log"); }

    // The identity of a staged file, held by a second name elsewhere so that
    // no later file can be given it again: an install file with it is the
    // staged file itself.
    FileIdentity Pinned(const std::string& path) {
        const std::string link = elsewhere / ("pin " + std::to_string(++m_pins));
        EXPECT_TRUE(CreateHardLinkA(link.c_str(), path.c_str(), nullptr)) << GetLastError();
        return IdentityOf(path);
    }

private:
    int m_pins = 0;
};

// The whole way under a real launcher: a package published while the program
// runs is staged at the next look, and the next start takes from the stage
// what is whole. A stage the program's end cuts short is used as far as it
// came; the rest is copied from the package.
TEST_F(Prefetch, APackagePublishedWhileTheProgramRunsArrivesFromTheStage) {
    Install("1");
    Publish("1", {}, "");
    ASSERT_TRUE(WriteFileText(install / "first.dll", "first.dll old"));
    const struct {
        const char* name;
        const char* verid;
        bool hold; // the two held files are held by another program throughout the wait
    } cases[] = {
        {"a stage the program's end cuts short", "2", true},
        {"a stage completed during the wait", "3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::string("v") + c.verid;
        const std::string installed = InstalledVersionId();
        // The program runs 13 s, the look comes after 10 s. The package is
        // published once the program runs, so the start has nothing to do.
        // Held, the two files keep the look waiting from 10 s to 16 s: the
        // program ends in the middle, with 3 s to spare either way.
        SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", "13000");
        DeleteFileA(record.c_str());
        // Only a start with arguments waits for the program.
        HANDLE loader = StartLoader("waits");
        ASSERT_NE(loader, nullptr);
        for (int i = 0; i < 1000 && !FileExists(record); ++i)
            Sleep(10);
        Publish(c.verid, {"first.dll", "held.dll", "held too.dll", "later.dll"}, tag);
        std::vector<HANDLE> holders;
        for (const char* held : {"held.dll", "held too.dll"}) {
            if (!c.hold)
                break;
            holders.push_back(CreateFileA((package / held).c_str(), GENERIC_READ, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
            ASSERT_NE(holders.back(), INVALID_HANDLE_VALUE);
        }
        EXPECT_EQ(FinishLoader(loader), 0u);
        for (const HANDLE holder : holders)
            CloseHandle(holder);
        SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", nullptr);

        EXPECT_EQ(InstalledVersionId(), installed) << "a stage never installs by itself";
        EXPECT_NE(ReadFileText(install / "first.dll"), "first.dll " + tag);
        const DWORD attributes = GetFileAttributesA(Stage().c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "nothing was staged";
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(std::string(ReadStagedId(Stage().c_str())), c.verid);
        EXPECT_EQ(ReadFileText(Staged("first.dll")), "first.dll " + tag);
        // The look waited on the held files when the program ended: it went
        // no further.
        EXPECT_EQ(FileExists(Staged("held.dll")), !c.hold);
        EXPECT_EQ(FileExists(Staged("later.dll")), !c.hold)
            << "staging went on past the program's end";
        EXPECT_EQ(Snapshot(Stage() + "files\\").size(), c.hold ? 1u : 4u) << "a part of a file";
        const FileIdentity first = Pinned(Staged("first.dll"));
        FileIdentity later;
        if (!c.hold)
            later = Pinned(Staged("later.dll"));

        EXPECT_EQ(RunLoader("waits"), 0u);
        EXPECT_EQ(InstalledVersionId(), c.verid) << Log();
        EXPECT_EQ(LastOutcome(), std::string("outcome:     recorded ") + c.verid) << Log();
        for (const char* name : {"first.dll", "held.dll", "held too.dll", "later.dll"})
            EXPECT_EQ(ReadFileText(install / name), std::string(name) + " " + tag);
        EXPECT_TRUE(IdentityOf(install / "first.dll") == first) << "not taken from the stage";
        if (!c.hold) {
            EXPECT_TRUE(IdentityOf(install / "later.dll") == later) << "not taken from the stage";
        }
        EXPECT_EQ(GetFileAttributesA(Stage().c_str()), INVALID_FILE_ATTRIBUTES)
            << "a stage that was applied stays";
    }
}

// A cancelled look keeps what it staged whole and leaves no part of a file.
TEST_F(Prefetch, ALookCancelledMidwayKeepsWhatIsWholeAndGoesOnLater) {
    Install("1");
    Publish("2", {"a.dll", "b.dll", "c.dll"}, "v2");
    CancelAfter one(1);
    EXPECT_EQ(StagePackage(install.Path().c_str(), one), StageResult::Cut);
    EXPECT_TRUE(FileExists(Staged("a.dll")));
    EXPECT_FALSE(FileExists(Staged("b.dll")));
    EXPECT_TRUE(Snapshot(Stage() + "files\\").size() == 1) << "a part of a file was left";
    const FileIdentity a = Pinned(Staged("a.dll"));
    EXPECT_EQ(StageNow(), StageResult::Complete);
    EXPECT_TRUE(IdentityOf(Staged("a.dll")) == a);
    EXPECT_EQ(ReadFileText(Staged("c.dll")), "c.dll v2");
}

// The staged app.dll changed by hand so that only its content tells: its
// size and last write time are as staged.
void ChangeByHand(Prefetch& test) {
    const std::string path = test.Staged("app.dll");
    const std::string text = ReadFileText(path);
    const unsigned long long written = LastWriteTime(path);
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(WriteFileText(path, std::string(text.size(), 'x')));
    HANDLE file =
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME time{static_cast<DWORD>(written), static_cast<DWORD>(written >> 32)};
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    ASSERT_EQ(LastWriteTime(path), written);
    ASSERT_EQ(ReadFileText(path), std::string(text.size(), 'x'));
}

// Taken from the stage or copied from the package, the install ends up with
// exactly the package's files: a stage that no longer matches is never
// installed.
TEST_F(Prefetch, OnlyAStagedFileThatMatchesThePackageIsTaken) {
    TempFolder keys{"loader keys"};
    const PackRun key = Pack("keygen " + Quoted(keys / "publisher.key"));
    ASSERT_EQ(key.exitCode, 0u) << key.output;
    const std::string publicKey = key.output.substr(0, key.output.find_first_of("\r\n"));
    TempFolder release{"loader release"};
    const struct {
        const char* name;
        bool sign;
        // What happens between the stage and the next start.
        void (*meanwhile)(Prefetch& test);
        bool taken; // app.dll from the stage
    } cases[] = {
        {"an untouched stage", false, [](Prefetch&) {}, true},
        {"an untouched signed stage", true, [](Prefetch&) {}, true},
        {"a staged file changed by hand, its size and time kept", false, ChangeByHand, false},
        {"a signed staged file changed by hand, its size and time kept", true, ChangeByHand, false},
        {"the package republished under another id", false,
         [](Prefetch& test) { test.Publish("3", {"app.dll"}, "v3"); }, false},
        {"a stage record damaged", false,
         [](Prefetch& test) {
             ASSERT_TRUE(WriteFileText(test.Stage() + "stage.ini", "\x01\x02 not a record"));
         },
         false},
        {"a staged file held by another program", false, [](Prefetch&) {}, false},
        {"a folder where a staged file was", false,
         [](Prefetch& test) {
             DeleteFileA(test.Staged("app.dll").c_str());
             CreateDirectoryA(test.Staged("app.dll").c_str(), nullptr);
         },
         false},
        {"the stage replaced by a file", false,
         [](Prefetch& test) {
             RemoveTree(test.Stage());
             ASSERT_TRUE(WriteFileText(test.InstallFile("~ldr.stage"), "not a stage"));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        RemoveTree(Stage());
        DeleteFileA((install / "~ldr.stage").c_str());
        Install("1", c.sign ? "publickey=" + publicKey + "\r\n" : "");
        ASSERT_TRUE(WriteFileText(install / "app.dll", "app.dll old"));
        ASSERT_TRUE(WriteFileText(install / "other.dll", "other.dll old"));
        if (c.sign) {
            RemoveTree(release.Path());
            CreateDirectoryA(release.Path().c_str(), nullptr);
            ASSERT_TRUE(WriteFileText(release / "app.dll", "app.dll v2"));
            ASSERT_TRUE(WriteFileText(release / "other.dll", "other.dll v2"));
            const PackRun published =
                Pack("publish " + Quoted(release.Path()) + " " + Quoted(package.Path()) +
                     " --verid 2 --key " + Quoted(keys / "publisher.key"));
            ASSERT_EQ(published.exitCode, 0u) << published.output;
        } else {
            Publish("2", {"app.dll", "other.dll"}, "v2");
        }
        ASSERT_EQ(StageNow(), StageResult::Complete);
        ASSERT_EQ(ReadFileText(Staged("app.dll")), "app.dll v2");
        const FileIdentity staged = Pinned(Staged("app.dll"));
        c.meanwhile(*this);
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (std::string(c.name) == "a staged file held by another program")
            holder = CreateFileA(Staged("app.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 0, nullptr);

        const UpdateCheckResult result = CheckNow();
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        const std::string expectedId =
            std::string(c.name) == "the package republished under another id" ? "3" : "2";
        EXPECT_EQ(result.outcome, StatusOutcome::Updated) << Log();
        EXPECT_EQ(InstalledVersionId(), expectedId);
        EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll v" + expectedId);
        if (expectedId == "2") {
            EXPECT_EQ(ReadFileText(install / "other.dll"), "other.dll v2");
        }
        EXPECT_EQ(IdentityOf(install / "app.dll") == staged, c.taken);
        // A staged file still held stays until a later start finds the stage
        // stale.
        if (holder != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(CheckNow().outcome, StatusOutcome::Current);
        }
        EXPECT_EQ(GetFileAttributesA(Stage().c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesA((install / "~ldr.stage").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// One launcher at a time: a stage another holds is neither written nor taken
// from, and the run then copies from the package as without it.
TEST_F(Prefetch, AStageAnotherLauncherHoldsIsLeftAlone) {
    Install("1");
    Publish("2", {"app.dll"}, "v2");
    ASSERT_EQ(StageNow(), StageResult::Complete);
    const FileIdentity staged = Pinned(Staged("app.dll"));
    StageLock other;
    ASSERT_TRUE(other.Take(Stage().c_str()));
    EXPECT_EQ(StageNow(), StageResult::Busy);
    const UpdateCheckResult result = CheckNow();
    EXPECT_EQ(result.outcome, StatusOutcome::Updated);
    EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll v2");
    EXPECT_FALSE(IdentityOf(install / "app.dll") == staged);
    EXPECT_TRUE(IdentityOf(Staged("app.dll")) == staged) << "the held stage was touched";
    other.Release();
    // With the package applied the stage is stale: the next look removes it.
    EXPECT_EQ(StageNow(), StageResult::NothingDue);
    EXPECT_EQ(GetFileAttributesA(Stage().c_str()), INVALID_FILE_ATTRIBUTES);
}

// A staged launcher replaces the running one as a copied one does: the old
// one moves aside, the staged one takes its name.
TEST_F(Prefetch, AStagedLauncherReplacesTheRunningOne) {
    Install("1");
    const std::string newer = ReadFileText(install / "loader.exe") + "newer launcher";
    ASSERT_TRUE(WriteFileText(package / "loader.exe", newer));
    WritePackageSettings("verid=2\r\nfiles=loader.exe\r\ndirs=");
    ASSERT_EQ(StageNow(), StageResult::Complete);
    const FileIdentity staged = Pinned(Staged("loader.exe"));
    EXPECT_EQ(RunLoader("waits"), 0u);
    EXPECT_EQ(InstalledVersionId(), "2") << Log();
    EXPECT_TRUE(ReadFileText(install / "loader.exe") == newer);
    EXPECT_TRUE(IdentityOf(install / "loader.exe") == staged) << "not taken from the stage";
    int aside = 0;
    for (const auto& entry : Snapshot(install.Path()))
        aside += IsCopyTempName(entry.first.c_str()) ? 1 : 0;
    EXPECT_EQ(aside, 1) << "the running launcher was not moved aside";
}

// doctor tells how often the waits look ahead and what they left.
TEST_F(Prefetch, DoctorTellsWhatIsStaged) {
    Install("1");
    Publish("2", {"app.dll"}, "v2");
    const std::string doctor = "doctor " + Quoted(install.Path());
    EXPECT_NE(Pack(doctor).output.find("every 10 s while the program runs; nothing staged"),
              std::string::npos);
    ASSERT_EQ(StageNow(), StageResult::Complete);
    EXPECT_NE(Pack(doctor).output.find("a stage of package 2, taken at the next start"),
              std::string::npos);
    Publish("3", {"app.dll"}, "v3");
    EXPECT_NE(Pack(doctor).output.find("a stage of package 2, no longer the package's"),
              std::string::npos);
}

// Only what a run here would apply is staged.
TEST_F(Prefetch, NothingIsStagedThatTheRunWouldNotApply) {
    TempFolder keys{"loader keys"};
    const PackRun key = Pack("keygen " + Quoted(keys / "publisher.key"));
    ASSERT_EQ(key.exitCode, 0u) << key.output;
    // A key that could verify a signature, so that only the signature missing refuses.
    const std::string publicKey = key.output.substr(0, key.output.find_first_of("\r\n"));
    ASSERT_EQ(publicKey.size(), 88u) << key.output;
    const struct {
        const char* name;
        std::string installedMore;
        const char* packageVerid;
        const char* packageMore;
        StageResult result;
    } cases[] = {
        {"the ids are equal", "", "1", "", StageResult::NothingDue},
        {"outside the package's rings", "ring=sales\r\n", "2", "rings=pilot\r\n",
         StageResult::NotAdmitted},
        {"a rollout of none", "", "2", "rollout=0\r\n", StageResult::NotAdmitted},
        {"a key but no signature", "publickey=" + publicKey + "\r\n", "2", "",
         StageResult::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install("1", c.installedMore);
        ASSERT_TRUE(WriteFileText(package / "app.dll", "app.dll"));
        WritePackageSettings(std::string("verid=") + c.packageVerid +
                             "\r\nfiles=app.dll\r\ndirs=\r\n" + c.packageMore);
        EXPECT_EQ(StageNow(), c.result);
        EXPECT_FALSE(FileExists(Staged("app.dll")));
    }
}

} // namespace
