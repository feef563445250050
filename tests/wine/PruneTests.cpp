// Packages with prune: once one lands whole, the files the package before it
// delivered and it does not are removed, and nothing else.
#include "tests/wine/PackFixture.h"

#include <map>
#include <string>
#include <vector>

namespace {

class Prune : public PackFixture {
protected:
    void SetUp() override {
        PackFixture::SetUp();
        WriteInstalled("0");
    }

    void WriteInstalled(const std::string& verid, const std::string& more = "") {
        ASSERT_TRUE(WriteFileText(
            install / "options.ini",
            "[update]\r\nupdatepath=" + package.Path() + "\r\nverid=" + verid +
                "\r\nlog=update.log\r\nstatus=" + records / "pc.ini" + "\r\n" + more));
    }

    // Publishes a release holding paths (each file holds its own path, or
    // what contents says) as verid.
    void Publish(const std::string& verid, const std::vector<std::string>& paths,
                 const std::string& options = "--prune",
                 const std::map<std::string, std::string>& contents = {}) {
        RemoveTree(release.Path());
        CreateDirectoryA(release.Path().c_str(), nullptr);
        MakeTree(release.Path(), paths);
        for (const auto& content : contents)
            ASSERT_TRUE(WriteFileText(release / content.first, content.second));
        const PackRun run = Pack("publish " + Quoted(release.Path()) + " " +
                                 Quoted(package.Path()) + " --verid " + verid + " " + options);
        ASSERT_EQ(run.exitCode, 0u) << run.output;
    }

    // The last block of the update log.
    std::string LastBlock() const {
        const std::string log = ReadFileText(install / "update.log");
        const size_t start = log.rfind("==== ");
        return start == std::string::npos ? log : log.substr(start);
    }

    std::map<std::string, std::string> Status() const { return ReadRecord(records / "pc.ini"); }

    void Update(const std::string& expectedId) {
        EXPECT_EQ(RunLoader("run"), 0u);
        EXPECT_EQ(InstalledVersionId(), expectedId) << LastBlock();
    }

    // Release 2 drops held.dll, which release 1 delivered; another program
    // holds it open while 2 is applied.
    void UpdateWhileADroppedFileIsHeld() {
        Publish("1", {"app.dll", "held.dll"});
        Update("1");
        Publish("2", {"app.dll"});
        HANDLE held = CreateFileA((install / "held.dll").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        Update("2");
        CloseHandle(held);
    }

    TempFolder release{"loader release"};
    TempFolder records{"loader status"};
};

TEST_F(Prune, AFileDroppedBetweenReleasesGoesAndNothingElse) {
    Publish("1", {"app.dll", "old.dll", "plugins\\", "plugins\\a.dll", "plugins\\deep\\",
                  "plugins\\deep\\b.dll", "settings.cfg", "data\\", "data\\kept.dat"});
    Update("1");
    // The first run knows nothing of what came before it: nothing goes.
    EXPECT_NE(LastBlock().find("removed:     no record of what the last package delivered: "
                               "nothing removed"),
              std::string::npos)
        << LastBlock();
    const DWORD attributes = GetFileAttributesA((install / "~ldr.delivered").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "no record was written";
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);

    // The user's own files, and a package file the user edited (same size).
    ASSERT_TRUE(WriteFileText(install / "notes.txt", "mine"));
    ASSERT_TRUE(WriteFileText(install / "data\\mine.dat", "mine"));
    ASSERT_TRUE(WriteFileText(install / "settings.cfg", "SETTINGS.CFG"));
    Publish("2", {"app.dll"});
    const PackRun plan = Pack("plan " + Quoted(install.Path()));
    for (const char* line : {"  removed     old.dll\r\n", "  removed     plugins\\deep\\b.dll\r\n",
                             "  kept        settings.cfg: changed since its package placed it\r\n",
                             "prune:       4 removed, 1 kept (edited)\r\n"})
        EXPECT_NE(plan.output.find(line), std::string::npos) << line << plan.output;
    EXPECT_EQ(plan.output.find("notes.txt"), std::string::npos) << plan.output;
    Update("2");
    const std::string block = LastBlock();
    for (const char* gone : {"old.dll", "plugins\\a.dll", "plugins\\deep\\b.dll", "data\\kept.dat"})
        EXPECT_FALSE(FileExists(install / gone)) << gone << "\n" << block;
    // Emptied folders go, deepest first; one that holds a user's file stays.
    EXPECT_FALSE(FileExists(install / "plugins")) << block;
    EXPECT_EQ(ReadFileText(install / "data\\mine.dat"), "mine");
    EXPECT_EQ(ReadFileText(install / "notes.txt"), "mine");
    EXPECT_EQ(ReadFileText(install / "settings.cfg"), "SETTINGS.CFG");
    EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll");
    for (const std::string& line :
         {"  removed         " + install / "old.dll",
          "  removed         " + install / "plugins\\deep\\b.dll",
          "  removed folder  " + install / "plugins\\deep",
          "  removed folder  " + install / "plugins",
          "  kept, edited    " + install / "settings.cfg" + ": changed since its package placed it",
          std::string("removed:     4 removed, 2 folders removed, 1 kept (edited)")})
        EXPECT_NE(block.find(line + "\r\n"), std::string::npos) << line << "\n" << block;
    EXPECT_TRUE(FileExists(install / "_prog.exe"));
    EXPECT_TRUE(FileExists(install / "options.ini"));
    EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " run");
}

// A package without prune leaves everything, and drops the record, which
// would otherwise name files that are no longer the package's.
TEST_F(Prune, APackageWithoutPruneRemovesNothing) {
    Publish("1", {"app.dll", "old.dll"});
    Update("1");
    Publish("2", {"app.dll"}, "");
    Update("2");
    EXPECT_TRUE(FileExists(install / "old.dll"));
    EXPECT_FALSE(FileExists(install / "~ldr.delivered"));
    EXPECT_EQ(LastBlock().find("removed"), std::string::npos) << LastBlock();
    Publish("3", {"app.dll"});
    Update("3");
    EXPECT_TRUE(FileExists(install / "old.dll")) << LastBlock();
}

// A file another program holds cannot go: the run is recorded all the same,
// and the next start removes it before anything else.
TEST_F(Prune, AHeldFileGoesAtTheNextStart) {
    UpdateWhileADroppedFileIsHeld();
    EXPECT_TRUE(FileExists(install / "held.dll"));
    const std::string block = LastBlock();
    EXPECT_NE(block.find("  left            " + install / "held.dll"), std::string::npos) << block;
    EXPECT_NE(block.find("removed:     1 left for the next start"), std::string::npos) << block;
    EXPECT_NE(block.find("outcome:     recorded 2"), std::string::npos) << block;
    EXPECT_EQ(Status()["left"], "1");
    const PackRun verify = Pack("verify " + Quoted(package.Path()) + " " + Quoted(install.Path()));
    EXPECT_NE(verify.output.find("  should have gone held.dll\r\n"), std::string::npos)
        << verify.output;
    EXPECT_NE(ReadFileText(install / "~ldr.delivered").find(" held.dll\r\n"), std::string::npos);

    EXPECT_EQ(RunLoader("again"), 0u);
    EXPECT_FALSE(FileExists(install / "held.dll"));
    EXPECT_EQ(Status().count("left"), 0u);
    EXPECT_EQ(ReadFileText(install / "~ldr.delivered").find("held.dll"), std::string::npos);
    EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " again");
}

// A file left for the next start that changed meanwhile is no longer the
// package's: it stays.
TEST_F(Prune, ALeftFileChangedMeanwhileStays) {
    UpdateWhileADroppedFileIsHeld();
    ASSERT_TRUE(WriteFileText(install / "held.dll", "HELD.DLL"));
    EXPECT_EQ(RunLoader("again"), 0u);
    EXPECT_EQ(ReadFileText(install / "held.dll"), "HELD.DLL");
}

// A rollback with --prune removes what the version rolled back from brought,
// also where the version rolled back to was signed without prune.
TEST_F(Prune, ARollbackWithPruneRemovesTheNewerVersionsFiles) {
    TempFolder keys{"loader keys"};
    const PackRun key = Pack("keygen " + Quoted(keys / "publisher.key"));
    ASSERT_EQ(key.exitCode, 0u) << key.output;
    const std::string publicKey = key.output.substr(0, key.output.find_first_of("\r\n"));
    WriteInstalled("0", "publickey=" + publicKey + "\r\n");
    const std::string sign = " --key " + Quoted(keys / "publisher.key");
    Publish("1", {"app.dll"}, sign);
    Update("1");
    Publish("2", {"app.dll", "new.dll", "new\\", "new\\part.dll"}, "--prune" + sign);
    Update("2");
    ASSERT_TRUE(FileExists(install / "new\\part.dll"));
    const PackRun rolled = Pack("rollback " + Quoted(package.Path()) + " --to 1 --prune" + sign);
    ASSERT_EQ(rolled.exitCode, 0u) << rolled.output;
    EXPECT_NE(ReadFileText(package / "options.ini").find("\r\nprune=1\r\n"), std::string::npos);
    Update("1");
    EXPECT_FALSE(FileExists(install / "new.dll")) << LastBlock();
    EXPECT_FALSE(FileExists(install / "new")) << LastBlock();
    EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll");
}

// Nothing is reached through a link: a folder of the install swapped for a
// link to a folder elsewhere keeps what that folder holds.
TEST_F(Prune, NothingIsRemovedThroughALink) {
    TempFolder outside{"loader outside"};
    Publish("1", {"app.dll", "data\\", "data\\x.dll", "y.dll"});
    Update("1");
    // The same content elsewhere, reached by the recorded paths.
    RemoveTree(install / "data");
    ASSERT_TRUE(WriteFileText(outside / "x.dll", "data\\x.dll"));
    ASSERT_TRUE(WriteFileText(outside / "y.dll", "y.dll"));
    UnixLinkSet links;
    ASSERT_TRUE(links.Make(install / "data", outside.Path()));
    ASSERT_TRUE(DeleteFileA((install / "y.dll").c_str()));
    ASSERT_TRUE(links.Make(install / "y.dll", outside / "y.dll"));
    Publish("2", {"app.dll"});
    Update("2");
    EXPECT_EQ(ReadFileText(outside / "x.dll"), "data\\x.dll") << LastBlock();
    EXPECT_EQ(ReadFileText(outside / "y.dll"), "y.dll") << LastBlock();
    EXPECT_NE(LastBlock().find("kept, not own"), std::string::npos) << LastBlock();
}

// A signed package carries prune in its signature: one whose options.ini
// differs is refused, and the signed one prunes.
TEST_F(Prune, ASignedPackagePrunesAsSigned) {
    TempFolder keys{"loader keys"};
    const PackRun key = Pack("keygen " + Quoted(keys / "publisher.key"));
    ASSERT_EQ(key.exitCode, 0u) << key.output;
    const std::string publicKey = key.output.substr(0, key.output.find_first_of("\r\n"));
    WriteInstalled("0", "publickey=" + publicKey + "\r\n");
    const std::string sign = " --key " + Quoted(keys / "publisher.key");
    Publish("1", {"app.dll", "old.dll"}, "--prune" + sign);
    Update("1");
    Publish("2", {"app.dll"}, "--prune" + sign);
    const std::string settings = ReadFileText(package / "options.ini");
    ASSERT_TRUE(
        WriteFileText(package / "options.ini", settings.substr(0, settings.find("prune=1"))));
    EXPECT_EQ(RunLoader("run"), 0u);
    EXPECT_EQ(InstalledVersionId(), "1");
    EXPECT_NE(LastBlock().find("the package's prune differs from the signed one"),
              std::string::npos)
        << LastBlock();
    ASSERT_TRUE(WriteFileText(package / "options.ini", settings));
    Update("2");
    EXPECT_FALSE(FileExists(install / "old.dll")) << LastBlock();
}

} // namespace

namespace {

// lint explains prune, and warns of it in a package publish did not make:
// without an index, a file missing from the package by mistake goes from
// every PC.
TEST_F(Prune, LintWarnsOfPruneWithoutAnIndex) {
    Publish("1", {"app.dll"});
    const std::string note = "note     prune: once the package lands whole";
    const std::string warning = "warning  prune: the package has no index of what it delivers";
    PackRun lint = Pack("lint " + Quoted(package.Path()));
    EXPECT_NE(lint.output.find(note), std::string::npos) << lint.output;
    EXPECT_EQ(lint.output.find(warning), std::string::npos) << lint.output;
    ASSERT_TRUE(DeleteFileA((package / "package.index").c_str()));
    lint = Pack("lint " + Quoted(package.Path()));
    EXPECT_NE(lint.output.find(warning), std::string::npos) << lint.output;
}

} // namespace
