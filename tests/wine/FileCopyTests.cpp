// CopyListedFiles in temporary folders: a source folder and an install folder
// side by side under one root, so that anything written beside the install
// folder shows up as well.
#include "system/PathStrings.h"
#include "update/copy/FileArrival.h"
#include "update/copy/FileCopy.h"
#include "update/copy/ListFolder.h"
#include "update/copy/PlanActions.h"

#include "tests/wine/CopyChecks.h"
#include "tests/wine/TestProcesses.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>

namespace {

using Entries = Tree;

// Keeps the given order, which the report tests rely on when they compare events with names by
// position.
CStringArray NameList(std::initializer_list<const char*> names) {
    CStringArray list;
    for (const char* name : names)
        list.Add(name);
    return list;
}

// Each test gets a fresh root with its own src and app, so files that one test locks, cuts or
// marks read-only cannot reach the next.
class FileCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryA(src.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
        ASSERT_READ_ONLY_ENFORCED(root.Path());
        // Each content names its source, so a file that arrived under another name can still be
        // traced: renamed.bin must hold "new my file.dll".
        for (const char* name : {"a.txt", "b.txt", "c.txt", "my file.dll"})
            ASSERT_TRUE(WriteFileText(src + name, std::string("new ") + name));
    }

    // Everything under the root, the source folder left out.
    Entries Result() const {
        Entries entries = Snapshot(root.Path());
        // rfind at position 0 matches just keys that begin with src\, the folder's own entry
        // included. erase returns the next iterator, so the loop never steps on from an erased
        // entry.
        for (auto it = entries.begin(); it != entries.end();)
            it = it->first.rfind("src\\", 0) == 0 ? entries.erase(it) : std::next(it);
        return entries;
    }

    // root must be declared before src and app, since members are initialised in order of
    // declaration and both paths are built from it.
    TempFolder root{"loader copy"};
    const std::string src = root / "src\\";
    const std::string app = root / "app\\";
};

TEST_F(FileCopy, EmptyListCopiesNothingAndSucceeds) {
    // No name means no failure, so the result is true, and the target folder is left empty.
    EXPECT_TRUE(CopyListedFiles(src.c_str(), CStringArray(), app.c_str(), DiskCopy().Walk()));
    EXPECT_EQ(Result(), (Entries{{"app\\", "<dir>"}}));
}

// With one name the target itself is tried first: a folder refuses the file
// and receives it under its name, a file path takes it under the target's name.
TEST_F(FileCopy, OneNameGoesIntoAFolderOrOntoAFilePath) {
    // The existing file, where there is one, is created in app with the text "old" and made
    // read-only, so the last case shows that the attribute does not stop the replacement.
    const struct {
        const char* label;
        std::string target;
        const char* existing;
        Entries expected;
    } cases[] = {
        {"folder", app, nullptr, {{"app\\", "<dir>"}, {"app\\my file.dll", "new my file.dll"}}},
        {"folder without backslash",
         root / "app",
         nullptr,
         {{"app\\", "<dir>"}, {"app\\my file.dll", "new my file.dll"}}},
        {"new file path",
         app + "renamed.bin",
         nullptr,
         {{"app\\", "<dir>"}, {"app\\renamed.bin", "new my file.dll"}}},
        {"read-only file path",
         app + "renamed.bin",
         "renamed.bin",
         {{"app\\", "<dir>"}, {"app\\renamed.bin", "new my file.dll"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveTree(app);
        ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
        if (c.existing) {
            ASSERT_TRUE(WriteFileText(app + c.existing, "old"));
            ASSERT_TRUE(SetFileAttributesA((app + c.existing).c_str(), FILE_ATTRIBUTE_READONLY));
        }

        EXPECT_TRUE(CopyListedFiles(src.c_str(), NameList({"my file.dll"}), c.target.c_str(),
                                    DiskCopy().Walk()));
        // Comparing the whole root also catches a lost separator: for the target without a
        // backslash, a file such as "appmy file.dll" would turn up beside app.
        EXPECT_EQ(Result(), c.expected);
    }
}

// The attempt onto a read-only folder as the target clears the folder's
// attribute, so that the folder refuses the file and then takes it by name.
TEST_F(FileCopy, AReadOnlyFolderAsTheTargetLosesTheAttribute) {
    for (const std::string& target : {app, root / "app"}) {
        SCOPED_TRACE(target);
        RemoveTree(app + "my file.dll");
        // Set again in each pass, since the copy of the pass before is expected to have cleared
        // it. Reading it back tells whether there is anything to test on this file system.
        SetFileAttributesA(app.c_str(), FILE_ATTRIBUTE_READONLY);
        if (!(Attributes(app) & FILE_ATTRIBUTE_READONLY))
            GTEST_SKIP() << "the file system keeps no read-only attribute on folders (Wine): "
                            "there is none to clear";

        EXPECT_TRUE(CopyListedFiles(src.c_str(), NameList({"my file.dll"}), target.c_str(),
                                    DiskCopy().Walk()));
        EXPECT_EQ(ReadFileText(app + "my file.dll"), "new my file.dll");
        EXPECT_FALSE(Attributes(app) & FILE_ATTRIBUTE_READONLY);
    }
}

TEST_F(FileCopy, SeveralNamesNeverTryTheTargetItself) {
    ASSERT_TRUE(WriteFileText(app + "x.bin", "old"));
    // With two names, x.bin can only be meant as a folder. Since it is a file, neither name can be
    // placed below it, the call fails, and the old content shows that x.bin was not taken as a
    // destination.
    EXPECT_FALSE(CopyListedFiles(src.c_str(), NameList({"a.txt", "b.txt"}), (app + "x.bin").c_str(),
                                 DiskCopy().Walk()));
    EXPECT_EQ(Result(), (Entries{{"app\\", "<dir>"}, {"app\\x.bin", "old"}}));

    EXPECT_TRUE(
        CopyListedFiles(src.c_str(), NameList({"a.txt", "b.txt"}), app.c_str(), DiskCopy().Walk()));
    EXPECT_EQ(Result(), (Entries{{"app\\", "<dir>"},
                                 {"app\\a.txt", "new a.txt"},
                                 {"app\\b.txt", "new b.txt"},
                                 {"app\\x.bin", "old"}}));
}

TEST_F(FileCopy, ReadOnlyDestinationIsReplacedAndTakesTheSourcesAttributesAndTime) {
    for (const DWORD sourceAttributes :
         {DWORD(FILE_ATTRIBUTE_ARCHIVE), DWORD(FILE_ATTRIBUTE_READONLY)}) {
        SCOPED_TRACE(sourceAttributes);
        for (const char* name : {"a.txt", "b.txt"}) {
            // In the second pass the destinations are still there and could not be written while
            // read-only. In the first pass there is no file yet, so the result of this call is not
            // checked.
            SetFileAttributesA((app + name).c_str(), FILE_ATTRIBUTE_NORMAL);
            ASSERT_TRUE(WriteFileText(app + name, "old"));
            ASSERT_TRUE(SetFileAttributesA((app + name).c_str(), FILE_ATTRIBUTE_READONLY));
            ASSERT_TRUE(SetFileAttributesA((src + name).c_str(), sourceAttributes));
        }
        const unsigned long long sourceTime = LastWriteTime(src + "a.txt");
        // Lets the clock move on, so that a destination stamped with the time of the copy would
        // differ from the source's time.
        Sleep(20);

        EXPECT_TRUE(CopyListedFiles(src.c_str(), NameList({"a.txt", "b.txt"}), app.c_str(),
                                    DiskCopy().Walk()));
        for (const char* name : {"a.txt", "b.txt"}) {
            EXPECT_EQ(ReadFileText(app + name), std::string("new ") + name);
            EXPECT_EQ(Attributes(app + name) & FILE_ATTRIBUTE_READONLY,
                      sourceAttributes & FILE_ATTRIBUTE_READONLY)
                << name;
        }
        EXPECT_EQ(LastWriteTime(app + "a.txt"), sourceTime);
        // Takes the read-only attribute off the sources again, because Windows refuses to write or
        // delete a file that has it.
        SetFileAttributesA((src + "a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA((src + "b.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A name that cannot be copied leaves its destination as it was; the others are
// copied all the same.
TEST_F(FileCopy, FailedNameKeepsItsDestinationAndTheRestIsCopied) {
    // The program passes through src only to learn how a snapshot shows its content. After that
    // src holds plain text under the same name, so a destination that was replaced by mistake is
    // told apart from one that was kept.
    ASSERT_TRUE(
        CopyFileA((BuildFolder() + "probe.exe").c_str(), (src + "held.exe").c_str(), FALSE));
    const std::string probe = SnapshotOfContent(ReadFileText(src + "held.exe"));
    ASSERT_TRUE(WriteFileText(src + "held.exe", "new held.exe"));

    // Vanished lacks the source, while the other two block the destination: one through an open
    // handle, one because Windows keeps the file of a running program from being replaced.
    enum class Fault { Vanished, OpenWithoutSharing, RunningProgram };
    for (const Fault fault : {Fault::Vanished, Fault::OpenWithoutSharing, Fault::RunningProgram}) {
        SCOPED_TRACE(static_cast<int>(fault));
        RemoveTree(app);
        ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
        // What held.exe must still show after the copy. Empty stands for no such file, and then
        // the expected tree gets no entry for it.
        std::string old = "old";
        HANDLE holder = INVALID_HANDLE_VALUE;
        HANDLE process = nullptr;
        switch (fault) {
        case Fault::Vanished:
            old.clear();
            break;
        case Fault::OpenWithoutSharing:
            ASSERT_TRUE(WriteFileText(app + "held.exe", old));
            // A share mode of 0 makes every other attempt to open the file for reading, writing or
            // deleting fail until this handle is closed.
            holder = CreateFileA((app + "held.exe").c_str(), GENERIC_READ, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
            break;
        case Fault::RunningProgram: {
            old = probe;
            ASSERT_TRUE(CopyFileA((BuildFolder() + "probe.exe").c_str(), (app + "held.exe").c_str(),
                                  FALSE));
            // Kept in src, which Result leaves out, so the record does not appear in the compared
            // tree.
            const std::string record = src + "probe record.txt";
            // A program gets its copy of the environment when it starts, so the variables are set
            // before StartProgram and can be removed right after it, before anything else inherits
            // them.
            SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", "60000");
            SetEnvironmentVariableA("LOADER_PROBE_RECORD", record.c_str());
            process = StartProgram("\"" + app + "held.exe\"");
            ASSERT_NE(process, nullptr);
            SetEnvironmentVariableA("LOADER_PROBE_SLEEP_MS", nullptr);
            SetEnvironmentVariableA("LOADER_PROBE_RECORD", nullptr);
            // Checks every 20 ms for up to 20 seconds. Without the wait the copy might run before
            // the program does, and the case would prove nothing.
            for (int waited = 0; waited < 20000 && ReadFileText(record).empty(); waited += 20)
                Sleep(20);
            ASSERT_FALSE(ReadFileText(record).empty()) << "the program did not start";
            break;
        }
        }
        // The failing name stands between two good ones, so c.txt arriving proves that the list
        // goes on after a failure.
        const CStringArray names =
            NameList({"a.txt", fault == Fault::Vanished ? "gone.txt" : "held.exe", "c.txt"});

        EXPECT_FALSE(CopyListedFiles(src.c_str(), names, app.c_str(), DiskCopy().Walk()));

        // The file and the program are let go before Result reads the folder, and before the next
        // pass removes it: an unshared file can be neither read nor deleted.
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        if (process != nullptr)
            FinishProcess(process, 0);
        Entries expected = {
            {"app\\", "<dir>"}, {"app\\a.txt", "new a.txt"}, {"app\\c.txt", "new c.txt"}};
        if (!old.empty())
            expected["app\\held.exe"] = old;
        EXPECT_EQ(Result(), expected);
    }
}

// Copies pass through a temporary file beside their destination, named after
// the launcher's process. Ones left by stopped runs go with the next copy into
// that folder; one that another launcher is writing right now stays; nothing
// else is removed, and a package file under such a name is not taken.
TEST_F(FileCopy, TemporaryNamesAreTheEnginesAlone) {
    // Three leftovers that must go: one under this process's own name, one in capitals that is
    // also read-only, and one under another number.
    const std::string own = CopyTempNameFor(GetCurrentProcessId()).GetString();
    for (const std::string& left : {own, std::string("~LDRABCD.TMP"), std::string("~ldr0001.tmp")})
        ASSERT_TRUE(WriteFileText(app + left, "left by a stopped run"));
    ASSERT_TRUE(SetFileAttributesA((app + "~LDRABCD.TMP").c_str(), FILE_ATTRIBUTE_READONLY));
    // Each name but keep.txt misses the pattern in one respect: something after it, something
    // before it, letters that are no hex digits, or five digits in place of four.
    for (const char* kept :
         {"keep.txt", "~ldr0001.tmp.bak", "x~ldr0001.tmp", "~ldrcopy.tmp", "~ldr00001.tmp"})
        ASSERT_TRUE(WriteFileText(app + kept, "kept"));
    // Another launcher's copy in progress: open, without delete sharing.
    ASSERT_TRUE(WriteFileText(app + "~ldr0002.tmp", "being written"));
    // The name fits the pattern, so nothing but this handle protects the file: it does not share
    // deletion, and a delete therefore fails.
    HANDLE writing = CreateFileA((app + "~ldr0002.tmp").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteFileText(src + "~LDR00FF.TMP", "package file"));

    // The result is false because of the refused ~LDR00FF.TMP alone, since the names on both sides
    // of it arrive.
    EXPECT_FALSE(CopyListedFiles(src.c_str(), NameList({"a.txt", "~LDR00FF.TMP", "b.txt"}),
                                 app.c_str(), DiskCopy().Walk()));
    CloseHandle(writing);
    EXPECT_EQ(Result(), (Entries{{"app\\", "<dir>"},
                                 {"app\\a.txt", "new a.txt"},
                                 {"app\\b.txt", "new b.txt"},
                                 {"app\\keep.txt", "kept"},
                                 {"app\\~ldr0001.tmp.bak", "kept"},
                                 {"app\\x~ldr0001.tmp", "kept"},
                                 {"app\\~ldrcopy.tmp", "kept"},
                                 {"app\\~ldr00001.tmp", "kept"},
                                 {"app\\~ldr0002.tmp", "being written"}}));

    // Missing target folder: nothing is written anywhere.
    const Entries before = Snapshot(root.Path());
    // The copy does not create its target folder. The snapshots before and after show that no
    // temporary file was put anywhere else either.
    EXPECT_FALSE(CopyListedFiles(src.c_str(), NameList({"a.txt", "b.txt"}),
                                 (root / "missing").c_str(), DiskCopy().Walk()));
    EXPECT_FALSE(FileExists(root / "missing"));
    EXPECT_EQ(Snapshot(root.Path()), before);
}

// Windows copies nothing beyond 259 bytes; Wine would. A destination that fits
// is copied even where its temporary name would not.
TEST_F(FileCopy, PathsBeyondTheLimitAreNotCopied) {
    // Each step adds 27 bytes, 26 letters and a backslash, so the loop ends with a folder of 200
    // to 226 bytes. That leaves room for a file name that brings the path to exactly 259 or 260.
    std::string deep = app;
    while (deep.size() < 200) {
        deep += "abcdefghijklmnopqrstuvwxyz\\";
        ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    }
    std::string longSource = src;
    while (longSource.size() < 200) {
        longSource += "abcdefghijklmnopqrstuvwxyz\\";
        ASSERT_TRUE(CreateDirectoryA(longSource.c_str(), nullptr));
    }
    // Pads the name so that folder and name together have the wanted length. For a folder of 210
    // bytes and a path of 259, 45 letters and the 4 of ".txt" make 49. The folder must be shorter
    // than the path by more than 4, or the unsigned subtraction wraps round.
    const auto name = [](const std::string& folder, size_t pathLength) {
        return std::string(pathLength - folder.size() - 4, 'n') + ".txt";
    };
    // In the last case the folder has 250 bytes with its backslash. The destination x makes 251
    // and fits, but a temporary name such as ~ldr0001.tmp has 12 characters and would reach 262.
    const struct {
        const char* label;
        std::string sourceFolder;
        std::string name;
        std::string targetFolder;
        bool copied;
    } cases[] = {
        {"destination of 259 bytes", src, name(deep, 259), deep, true},
        {"destination of 260 bytes", src, name(deep, 260), deep, false},
        {"source of 259 bytes", longSource, name(longSource, 259), app, true},
        {"source of 260 bytes", longSource, name(longSource, 260), app, false},
        // The destination fits, its temporary name beside it would not: the
        // platform copies it directly.
        {"short name deep down", src, "x", deep + std::string(250 - deep.size() - 1, 'f') + "\\",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the last case needs its folder made. For the others it exists already and the call
        // fails, so the result is not checked.
        CreateDirectoryA(c.targetFolder.c_str(), nullptr);
        ASSERT_TRUE(WriteFileText(c.sourceFolder + c.name, "new"));
        const std::string destination = c.targetFolder + c.name;
        // Makes sure that the file found after the copy was put there by this case and not by an
        // earlier one.
        EXPECT_FALSE(FileExists(destination));

        EXPECT_EQ(CopyListedFiles(c.sourceFolder.c_str(), NameList({c.name.c_str()}),
                                  c.targetFolder.c_str(), DiskCopy().Walk()),
                  c.copied);
        EXPECT_EQ(FileExists(destination), c.copied);
        EXPECT_FALSE(HasTempCopies(c.targetFolder));
    }
}

} // namespace

namespace {

// Copiers that copy and then stage what a source changing under the copy
// does: it shrinks, it is written again, or the copy comes out short.
bool CopyThenShrinkSource(const char* source, const char* destination, bool failIfExists,
                          CopyProgress*) {
    // The copy itself is complete here. It is the source that no longer has the size it had when
    // the copying began.
    if (!CopyFileA(source, destination, failIfExists))
        return false;
    HANDLE file =
        CreateFileA(source, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // SetEndOfFile cuts at the current file position, so the pointer has to be moved first. Three
    // bytes remain.
    SetFilePointer(file, 3, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
    return true;
}

// Neither size gives this one away: the destination holds every byte, and only the source's time
// can tell that it is no longer the file that was read. A failed copy leaves the source untouched.
bool CopyThenTouchSource(const char* source, const char* destination, bool failIfExists,
                         CopyProgress*) {
    return CopyFileA(source, destination, failIfExists) && MakeFileOld(source);
}

// The opposite of the shrunken source: the source stays as it was and the destination is cut to 3
// bytes. It still returns true, so the engine has to find the loss itself and cannot go by the
// copier's answer.
bool CopyShort(const char* source, const char* destination, bool failIfExists, CopyProgress*) {
    if (!CopyFileA(source, destination, failIfExists))
        return false;
    HANDLE file = CreateFileA(destination, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFilePointer(file, 3, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
    return true;
}

// A copy counts only when it holds the whole source as it was: otherwise its
// temporary file goes and the destination stays.
TEST_F(FileCopy, ACopyOfASourceThatChangedUnderItIsAFailure) {
    // Each function takes the place of the engine's own copier through DiskOptions, so the change
    // happens at a fixed moment, after the bytes are copied and before the engine judges them.
    const struct {
        const char* name;
        FileCopier copier;
    } cases[] = {{"source shrank", CopyThenShrinkSource},
                 {"source written again", CopyThenTouchSource},
                 {"copy came out short", CopyShort}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sources are written again for each case because the copier of the case before has
        // altered them. They must be longer than 3 bytes, or the cut would change nothing.
        ASSERT_TRUE(WriteFileText(src + "a.txt", "new a.txt, long enough to be cut"));
        ASSERT_TRUE(WriteFileText(src + "b.txt", "new b.txt, long enough to be cut"));
        ASSERT_TRUE(WriteFileText(app + "a.txt", "old"));
        DiskOptions options;
        options.copier = c.copier;
        DiskCopy copy(options);
        EXPECT_FALSE(
            CopyListedFiles(src.c_str(), NameList({"a.txt", "b.txt"}), app.c_str(), copy.Walk()));
        EXPECT_EQ(ReadFileText(app + "a.txt"), "old");
        EXPECT_FALSE(HasTempCopies(app));
        // Two events mean that b.txt was still tried after a.txt had failed.
        ASSERT_EQ(copy.Report().Events().size(), 2u);
        const CopyEvent& failed = copy.Report().Events()[0];
        EXPECT_EQ(failed.step, CopyStep::FileFailed);
        EXPECT_EQ(failed.failure, CopyFailure::SourceChanged);
        EXPECT_STREQ(failed.path, (app + "a.txt").c_str());
        EXPECT_EQ(copy.Report().Events()[1].step, CopyStep::FileFailed) << "b.txt changed as well";
    }
}

// What each name did, as the update run and its log learn it.
TEST_F(FileCopy, TheReportTellsWhatEachNameDid) {
    ASSERT_TRUE(WriteFileText(app + "b.txt", "old"));
    ASSERT_TRUE(WriteFileText(app + "c.txt", "old"));
    ASSERT_TRUE(WriteFileText(src + "~ldr00ff.tmp", "package file"));
    HANDLE holder =
        CreateFileA((app + "c.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    DiskCopy copy;
    EXPECT_FALSE(CopyListedFiles(src.c_str(),
                                 NameList({"a.txt", "b.txt", "c.txt", "~ldr00ff.tmp", "gone.txt"}),
                                 app.c_str(), copy.Walk()));
    CloseHandle(holder);

    // b.txt counts as replaced only because a file of that name was there before. The refused
    // temporary name is a skip with a reason of its own and not a failure, while the locked c.txt
    // and the absent gone.txt are both failures of the system.
    const struct {
        CopyStep step;
        const char* name;
        SkipReason reason;
        CopyFailure failure;
    } expected[] = {
        {CopyStep::FileNew, "a.txt", SkipReason::None, CopyFailure::None},
        {CopyStep::FileReplaced, "b.txt", SkipReason::None, CopyFailure::None},
        {CopyStep::FileFailed, "c.txt", SkipReason::None, CopyFailure::System},
        {CopyStep::Skipped, "~ldr00ff.tmp", SkipReason::TemporaryName, CopyFailure::None},
        {CopyStep::FileFailed, "gone.txt", SkipReason::None, CopyFailure::System},
    };
    const auto& events = copy.Report().Events();
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(events[i].step, expected[i].step);
        // The path of an event is the destination, even for a name that was skipped or whose
        // source does not exist.
        EXPECT_STREQ(events[i].path, (app + expected[i].name).c_str());
        EXPECT_EQ(events[i].reason, expected[i].reason);
        EXPECT_EQ(events[i].failure, expected[i].failure);
        // An error code goes with System failures alone. Copies that succeeded and the skipped
        // name must carry 0.
        EXPECT_EQ(events[i].error != 0, expected[i].failure == CopyFailure::System);
    }
    // c.txt and gone.txt. The skipped name is not counted here, although a list that contains such
    // a name still returns false.
    EXPECT_EQ(copy.Report().Failures(), 2);
}

} // namespace

namespace {

// Expects of each source the content its map names; no entry: not signed.
class ContentVerifier : public CopyVerifier {
public:
    // The key must be spelled exactly as the engine builds the source path, folder and name
    // joined, because the map compares byte for byte and knows no equal names in other case.
    std::map<std::string, std::string> contents; // by source path
    // Turns the wanted text into a FileContent by writing it to a helper file beside the source,
    // such as signed.txt.expected, and measuring that. The helper is deleted before the return.
    // False without an entry is what the engine reports as NotAsSigned.
    bool Expected(const CString& source, FileContent& content) const override {
        const auto found = contents.find(source.GetString());
        if (found == contents.end())
            return false;
        const std::string probe = source.GetString() + std::string(".expected");
        WriteFileText(probe, found->second);
        const bool read = ReadFileContent(probe.c_str(), content);
        DeleteFileA(probe.c_str());
        return read;
    }
    // No folder is held back, so the tests with this verifier depend on the contents of files
    // alone.
    bool NeedsFolder(const CString&) const override { return true; }
};

// A copy whose content is known in advance is made, checked and moved into
// place in one go: only the expected bytes arrive, as a plain file (the
// source's attributes stay behind), and anything else leaves the old file.
TEST_F(FileCopy, ACheckedCopyInstallsOnlyTheExpectedContent) {
    // "bad" and "new" both have 3 bytes, so only the content tells them apart, while "new!" is
    // already too long. In the last case the source equals what is installed, and with
    // skipUnchanged set the file is left alone.
    const struct {
        const char* name;
        std::string source;
        const char* expected; // null: the source is not signed
        bool skipUnchanged;
        CopyStep step;
        CopyFailure failure;
        std::string after;
    } cases[] = {
        {"as expected", "new", "new", false, CopyStep::FileReplaced, CopyFailure::None, "new"},
        {"same size, other bytes", "bad", "new", false, CopyStep::FileFailed,
         CopyFailure::NotAsSigned, "old"},
        {"one byte more", "new!", "new", false, CopyStep::FileFailed, CopyFailure::NotAsSigned,
         "old"},
        {"not signed", "new", nullptr, false, CopyStep::FileFailed, CopyFailure::NotAsSigned,
         "old"},
        {"unchanged by content", "old", "old", true, CopyStep::FileUnchanged, CopyFailure::None,
         "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = src + "signed.txt";
        const std::string destination = app + "signed.txt";
        // The case before left the source hidden and system, and Windows can refuse to overwrite
        // such a file when the attributes are not given again. In the first pass there is no
        // source yet, so the result is not checked.
        SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteFileText(source, c.source));
        ASSERT_TRUE(WriteFileText(destination, "old"));
        ASSERT_TRUE(
            SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        ContentVerifier verifier;
        if (c.expected != nullptr)
            verifier.contents[source] = c.expected;
        DiskOptions options;
        options.verifier = &verifier;
        options.skipUnchanged = c.skipUnchanged;
        DiskCopy copy(options);
        // The result is not looked at here, since the single event tells more: the step taken and
        // the kind of failure.
        CopyListedFiles(src.c_str(), NameList({"signed.txt"}), app.c_str(), copy.Walk());
        ASSERT_EQ(copy.Report().Events().size(), 1u);
        EXPECT_EQ(copy.Report().Events()[0].step, c.step);
        EXPECT_EQ(copy.Report().Events()[0].failure, c.failure);
        EXPECT_EQ(ReadFileText(destination), c.after);
        EXPECT_EQ(Attributes(destination) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
        EXPECT_FALSE(HasTempCopies(app));
    }
}

// Carries over the last write time only; the null arguments leave the creation and access times
// alone. The file is opened without sharing, so nobody else may have it open. Writing to it
// afterwards would change the time again.
bool CopyTimes(const std::string& from, const std::string& to) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(from.c_str(), GetFileExInfoStandard, &data))
        return false;
    const HANDLE file = CreateFileA(to.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool set = file != INVALID_HANDLE_VALUE &&
                     SetFileTime(file, nullptr, nullptr, &data.ftLastWriteTime) != FALSE;
    CloseHandle(file);
    return set;
}

// Unchanged means the same content: a destination whose size and time were
// made to match the source's stays only when its bytes are what was signed.
TEST_F(FileCopy, ACheckedCopyCountsNoFileUnchangedByItsSizeAndTime) {
    const std::string source = src + "patched.dll";
    const std::string destination = app + "patched.dll";
    // "fixed" and "buggy" have 5 bytes each, and CopyTimes makes the times equal, so a comparison
    // by size and time would call the file unchanged and leave the wrong bytes in place.
    ASSERT_TRUE(WriteFileText(source, "fixed"));
    ASSERT_TRUE(WriteFileText(destination, "buggy"));
    ASSERT_TRUE(CopyTimes(source, destination));
    ContentVerifier verifier;
    verifier.contents[source] = "fixed";
    DiskOptions options;
    options.verifier = &verifier;
    // Has to be on: otherwise the file would be replaced without any judgement and the test would
    // pass for the wrong reason.
    options.skipUnchanged = true;
    DiskCopy copy(options);
    CopyListedFiles(src.c_str(), NameList({"patched.dll"}), app.c_str(), copy.Walk());
    ASSERT_EQ(copy.Report().Events().size(), 1u);
    EXPECT_EQ(copy.Report().Events()[0].step, CopyStep::FileReplaced);
    EXPECT_EQ(ReadFileText(destination), "fixed");
}

// Without a verifier a file is unchanged when its size and last write time
// are its source's, whatever its bytes. The plan and the run agree on every
// case, whether the run takes the files the plan found unchanged or searches
// the folders itself.
TEST_F(FileCopy, AnUnchangedFileIsOneWithItsSourcesSizeAndTime) {
    // Alike is a true copy with the source's bytes and time. AlikeOtherBytes, OtherCase and
    // ReadOnlyAlike hold "old text", 8 bytes like "new text", with the source's time set on it, so
    // a needless copy would show in the content. OtherSize has the same time but 3 bytes.
    enum class Installed {
        Missing,
        Alike,
        AlikeOtherBytes,
        OtherTime,
        OtherSize,
        OtherCase,
        ReadOnlyAlike,
        Folder
    };
    const struct {
        const char* label;
        Installed installed;
        CopyStep step;
        const char* name;  // of the installed file afterwards
        const char* after; // its content; null: a folder
    } cases[] = {
        {"missing", Installed::Missing, CopyStep::FileNew, "file.txt", "new text"},
        {"size and time alike", Installed::Alike, CopyStep::FileUnchanged, "file.txt", "new text"},
        {"alike, other bytes", Installed::AlikeOtherBytes, CopyStep::FileUnchanged, "file.txt",
         "old text"},
        {"other time", Installed::OtherTime, CopyStep::FileReplaced, "file.txt", "new text"},
        {"other size, same time", Installed::OtherSize, CopyStep::FileReplaced, "file.txt",
         "new text"},
        {"alike, name in other case", Installed::OtherCase, CopyStep::FileUnchanged, "FILE.TXT",
         "old text"},
        {"alike, read-only", Installed::ReadOnlyAlike, CopyStep::FileUnchanged, "file.txt",
         "old text"},
        {"a folder of that name", Installed::Folder, CopyStep::FileFailed, "file.txt", nullptr},
    };
    const std::string source = src + "file.txt";
    ASSERT_TRUE(WriteFileText(source, "new text"));
    for (const auto& c : cases) {
        // The first letter picks the way: l passes the states of the source folder to both walks,
        // t gives the plan's findings to the run, and s does neither, so that the engine has to
        // search for itself.
        for (const char* way : {"searched", "listed by the walk", "the plan's findings"}) {
            SCOPED_TRACE(std::string(c.label) + ", " + way);
            const bool fromPlan = way[0] == 't';
            // The walk's search of the source folder, as it names file.txt.
            CString searchFolder;
            CStringArray files;
            CStringArray folders;
            std::vector<FileState> states;
            // Given the path of a single file as its search, ListFolder returns just that file's
            // state. states must outlive both walks, since listed only points at it.
            ListFolder((src + "file.txt").c_str(), searchFolder, files, folders, &states);
            ASSERT_EQ(states.size(), 1u);
            const std::vector<FileState>* listed = way[0] == 'l' ? &states : nullptr;
            TempFolder install("loader unchanged");
            const std::string installed = install.Path() + c.name;
            switch (c.installed) {
            case Installed::Missing:
                break;
            case Installed::Folder:
                ASSERT_TRUE(CreateDirectoryA(installed.c_str(), nullptr));
                break;
            default:
                ASSERT_TRUE(WriteFileText(
                    installed, c.installed == Installed::OtherSize ? "old" : "old text"));
                // The time is set after the content, because writing would change it again.
                // OtherTime keeps the time at which it was written, and Alike is overwritten below
                // by CopyFileA, which brings the source's time along.
                if (c.installed != Installed::OtherTime && c.installed != Installed::Alike) {
                    ASSERT_TRUE(CopyTimes(source, installed));
                }
                if (c.installed == Installed::Alike) {
                    ASSERT_TRUE(CopyFileA(source.c_str(), installed.c_str(), FALSE));
                }
                if (c.installed == Installed::ReadOnlyAlike) {
                    ASSERT_TRUE(SetFileAttributesA(installed.c_str(), FILE_ATTRIBUTE_READONLY));
                }
                break;
            }
            ListedUnchanged unchanged;
            // The plan goes first, while the folder is still as arranged above, and fills
            // unchanged. The run then goes through the same CopyListedFiles with DiskCopy in place
            // of PlanActions, which is why their events can be compared one to one.
            PlanActions plan(true, nullptr, nullptr, &unchanged);
            CopyReport planned;
            CopyWalk planWalk{plan, planned};
            CopyListedFiles(src.c_str(), NameList({"file.txt"}), install.Path().c_str(), planWalk,
                            listed);
            DiskOptions options;
            options.skipUnchanged = true;
            // Handed over as a pointer. unchanged is declared before copy and therefore outlives
            // it.
            options.planned = fromPlan ? &unchanged : nullptr;
            DiskCopy copy(options);
            CopyListedFiles(src.c_str(), NameList({"file.txt"}), install.Path().c_str(),
                            copy.Walk(), listed);
            ASSERT_EQ(planned.Events().size(), 1u);
            ASSERT_EQ(copy.Report().Events().size(), 1u);
            EXPECT_EQ(planned.Events()[0].step, c.step);
            EXPECT_EQ(copy.Report().Events()[0].step, c.step);
            if (c.after == nullptr) {
                EXPECT_EQ(Attributes(installed) & FILE_ATTRIBUTE_DIRECTORY,
                          DWORD(FILE_ATTRIBUTE_DIRECTORY));
            } else {
                EXPECT_EQ(ReadFileText(install.Path() + c.name), c.after);
                // Opening a file ignores case, so reading it by name proves nothing about its
                // spelling. The snapshot's keys do keep case, and show that FILE.TXT was not
                // renamed to file.txt.
                EXPECT_EQ(Snapshot(install.Path()).count(c.name), 1u);
            }
            SetFileAttributesA(installed.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
}

// Two sources go to one destination: the second is judged against what the
// first just wrote, not against what the plan or a search saw before it
// (a file the search showed missing exists by then).
TEST_F(FileCopy, AFileWrittenOverInTheRunIsJudgedAgain) {
    const std::string first = root / "first\\";
    const std::string second = root / "second\\";
    ASSERT_TRUE(CreateDirectoryA(first.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(second.c_str(), nullptr));
    // The texts have 5 and 7 bytes, so the two sources differ in size and cannot be taken for each
    // other even if they were written at the same moment.
    ASSERT_TRUE(WriteFileText(first + "x.txt", "first"));
    ASSERT_TRUE(WriteFileText(second + "x.txt", "second!"));
    const CopyStep New = CopyStep::FileNew;
    const CopyStep Replaced = CopyStep::FileReplaced;
    const CopyStep Unchanged = CopyStep::FileUnchanged;
    // The plan writes nothing and judges both sources against the disk as it was: with the second
    // one installed it says Replaced, then Unchanged. The run has put "first" there by the time it
    // reaches the second source, so it must replace the file again. A missing file is likewise new
    // twice in the plan, but new and then replaced in the run.
    const struct {
        const char* label;
        bool installed; // as the second source, size and time
        bool skipUnchanged;
        CopyStep plan[2];
        CopyStep run[2];
    } cases[] = {
        {"installed as the second, skipunchanged",
         true,
         true,
         {Replaced, Unchanged},
         {Replaced, Replaced}},
        {"installed as the second", true, false, {Replaced, Replaced}, {Replaced, Replaced}},
        {"missing, skipunchanged", false, true, {New, New}, {New, Replaced}},
        {"missing", false, false, {New, New}, {New, Replaced}},
    };
    for (const auto& c : cases) {
        for (const bool fromPlan : {false, true}) {
            SCOPED_TRACE(std::string(c.label) +
                         (fromPlan ? ", the plan's findings" : ", searched"));
            const std::string installed = app + "x.txt";
            DeleteFileA(installed.c_str());
            if (c.installed) {
                // CopyFileA takes the last write time along, so the installed file matches the
                // second source in both size and time.
                ASSERT_TRUE(CopyFileA((second + "x.txt").c_str(), installed.c_str(), FALSE));
            }
            ListedUnchanged listed;
            PlanActions plan(c.skipUnchanged, nullptr, nullptr, &listed);
            CopyReport planned;
            CopyWalk planWalk{plan, planned};
            DiskOptions options;
            options.skipUnchanged = c.skipUnchanged;
            options.planned = fromPlan ? &listed : nullptr;
            DiskCopy copy(options);
            // The plan covers both folders before the run begins. Its findings may therefore list
            // x.txt as unchanged for the second source, which stops being true once the run has
            // copied the first.
            for (const std::string& folder : {first, second})
                CopyListedFiles(folder.c_str(), NameList({"x.txt"}), app.c_str(), planWalk);
            // One DiskCopy serves both folders, as in a real run, since the second judgement must
            // take account of what the first call wrote.
            for (const std::string& folder : {first, second})
                CopyListedFiles(folder.c_str(), NameList({"x.txt"}), app.c_str(), copy.Walk());
            ASSERT_EQ(planned.Events().size(), 2u);
            ASSERT_EQ(copy.Report().Events().size(), 2u);
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(planned.Events()[i].step, c.plan[i]) << i;
                EXPECT_EQ(copy.Report().Events()[i].step, c.run[i]) << i;
            }
            // Had an outdated finding been believed, the second copy would be left out and the
            // file would still say "first".
            EXPECT_EQ(ReadFileText(installed), "second!");
        }
    }
}

// Shared by the whole process, because CountCopy receives only a path and has nowhere else to keep
// the number. A test that uses it has to reset it first.
int copiesBegun = 0;
void CountCopy(const CString&) {
    ++copiesBegun;
}

// A folder the walk makes after its parent was searched is a folder, not a
// missing file: a single name sent to it goes into it, read once.
TEST_F(FileCopy, AFolderMadeInTheWalkTakesTheFileSentToIt) {
    DiskOptions options;
    options.beforeCopy = CountCopy;
    copiesBegun = 0;
    DiskCopy copy(options);
    // Comes first so that the walk deals with app while sub does not exist yet. Otherwise there
    // would be no earlier view of app for the new folder to contradict.
    CopyListedFiles(src.c_str(), NameList({"a.txt"}), app.c_str(), copy.Walk());
    unsigned long error = 0;
    // Made through the walk's own actions and not with CreateDirectoryA, so that the walk can take
    // note of the new folder.
    ASSERT_EQ(copy.Walk().actions.EnsureFolder((app + "sub\\").c_str(), error), FolderResult::Made);
    // The target has no trailing backslash, so its spelling does not say that it is a folder; the
    // walk has to know.
    EXPECT_TRUE(
        CopyListedFiles(src.c_str(), NameList({"b.txt"}), (app + "sub").c_str(), copy.Walk()));
    EXPECT_EQ(Result(), (Entries{{"app\\", "<dir>"},
                                 {"app\\a.txt", "new a.txt"},
                                 {"app\\sub\\", "<dir>"},
                                 {"app\\sub\\b.txt", "new b.txt"}}));
    // One copy each for a.txt and b.txt. An attempt to write b.txt as a file named app\sub before
    // going into the folder would make it 3.
    EXPECT_EQ(copiesBegun, 2) << "b.txt was copied onto the folder's own name first";
}

} // namespace
