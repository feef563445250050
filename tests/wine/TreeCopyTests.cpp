// CopyFolderTree and CopyMatchingFiles: a package folder and an install folder
// side by side under one root, so that anything written outside the install
// folder shows up as well.
#include "update/copy/TreeCopy.h"

#include "tests/wine/CopyChecks.h"
#include "tests/wine/TestProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Entries = Tree;

// entries below a folder named prefix, the folder included.
Entries Prefixed(const std::string& prefix, const Entries& entries) {
    Entries result{{prefix, "<dir>"}};
    for (const auto& entry : entries)
        result[prefix + entry.first] = entry.second;
    return result;
}

std::string CurrentFolder() {
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

class TreeCopy : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder :
             {"Pkg", "Pkg\\data", "Pkg\\data\\img", "Pkg\\data\\img\\deep", "Pkg\\data\\empty",
              "Pkg\\sub", "Pkg\\res", "Pkg\\res\\img", "Pkg\\only folders",
              "Pkg\\only folders\\one", "Pkg\\only folders\\two", "App"})
            ASSERT_TRUE(CreateDirectoryA((root / folder).c_str(), nullptr)) << folder;
        for (const char* file :
             {"Pkg\\a.dll", "Pkg\\b.dll", "Pkg\\readme.txt", "Pkg\\data\\a.txt",
              "Pkg\\data\\b c.txt", "Pkg\\data\\img\\x.png", "Pkg\\data\\img\\deep\\y.bin",
              "Pkg\\sub\\s.dll", "Pkg\\sub\\s.txt", "Pkg\\res\\img\\r.png",
              "Pkg\\only folders\\one\\1.txt", "Pkg\\only folders\\two\\2.txt"})
            ASSERT_TRUE(WriteFileText(root / file, std::string("new ") + file)) << file;
        m_savedFolder = CurrentFolder();
    }

    void TearDown() override {
        EXPECT_EQ(CurrentFolder(), m_savedFolder) << "the current folder was not restored";
        SetCurrentDirectoryA(m_savedFolder.c_str());
    }

    Entries Installed() const { return Snapshot(app); }
    Entries Package(const std::string& folder) const { return Snapshot(pkg + folder); }
    void ClearApp() const {
        RemoveTree(app);
        ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
    }

    TempFolder root{"loader tree"};
    const std::string pkg = root / "Pkg\\";
    const std::string app = root / "App\\";

    std::string m_savedFolder;
};

TEST_F(TreeCopy, FolderArrivesUnderItsLastNameWithEverythingBelowIt) {
    const struct {
        std::string source;
        std::string target;
        Entries expected;
    } cases[] = {
        {pkg + "data", app, Prefixed("data\\", Package("data\\"))},
        {pkg + "data\\", app, Prefixed("data\\", Package("data\\"))},
        {pkg + "data", root / "App", Prefixed("data\\", Package("data\\"))},
        {pkg + "res\\img", app, Prefixed("img\\", Package("res\\img\\"))},
        {pkg + "data\\empty", app, {{"empty\\", "<dir>"}}},
        // A missing source still leaves its folder.
        {pkg + "none", app, {{"none\\", "<dir>"}}},
        // "." names the target itself.
        {pkg + "data\\.", app, Package("data\\")},
        // Resolved against the current folder, which is the package.
        {"data", app, Prefixed("data\\", Package("data\\"))},
    };
    ASSERT_TRUE(SetCurrentDirectoryA(pkg.c_str()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " into " + c.target);
        ClearApp();
        CopyFolderTree(c.source.c_str(), c.target.c_str(), DiskCopy().Walk());
        EXPECT_EQ(Installed(), c.expected);
        EXPECT_EQ(CurrentFolder() + "\\", pkg);
    }
    SetCurrentDirectoryA(m_savedFolder.c_str());
}

TEST_F(TreeCopy, MatchingFilesGoIntoTheTargetAndMatchingFoldersAsTrees) {
    const struct {
        const char* pattern;
        bool recurse;
        Entries expected;
    } cases[] = {
        {"none*", true, {}},
        {"*.dll", true, {{"a.dll", "new Pkg\\a.dll"}, {"b.dll", "new Pkg\\b.dll"}}},
        {"a.dll", true, {{"a.dll", "new Pkg\\a.dll"}}},
        {"sub\\*.dll", true, {{"s.dll", "new Pkg\\sub\\s.dll"}}},
        {"data", true, Prefixed("data\\", Package("data\\"))},
        {"only folders\\*", true, Package("only folders\\")},
        {"only folders\\*", false, {}},
        {"s*", false, {}},
        {"*.txt", false, {{"readme.txt", "new Pkg\\readme.txt"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        ClearApp();
        CopyMatchingFiles((pkg + c.pattern).c_str(), app.c_str(), c.recurse, DiskCopy().Walk());
        EXPECT_EQ(Installed(), c.expected);
    }
}

TEST_F(TreeCopy, ExistingFolderIsMergedIntoAndReadOnlyFilesReplaced) {
    ASSERT_READ_ONLY_ENFORCED(root.Path());
    for (const char* folder : {"data", "data\\img"})
        ASSERT_TRUE(CreateDirectoryA((app + folder).c_str(), nullptr));
    for (const char* file : {"data\\a.txt", "data\\keep.txt", "data\\img\\x.png"}) {
        ASSERT_TRUE(WriteFileText(app + file, "old"));
        ASSERT_TRUE(SetFileAttributesA((app + file).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    CopyFolderTree((pkg + "data").c_str(), app.c_str(), DiskCopy().Walk());
    Entries expected = Prefixed("data\\", Package("data\\"));
    expected["data\\keep.txt"] = "old";
    EXPECT_EQ(Installed(), expected);
}

// The tree cannot land: the run that copies it is not complete.
TEST_F(TreeCopy, FolderNameTakenByAFileSkipsTheWholeTree) {
    ASSERT_TRUE(WriteFileText(app + "data", "a file"));
    DiskCopy copy;
    CopyFolderTree((pkg + "data").c_str(), app.c_str(), copy.Walk());
    EXPECT_EQ(Installed(), (Entries{{"data", "a file"}}));
    ASSERT_EQ(copy.Report().Events().size(), 1u);
    EXPECT_EQ(copy.Report().Events()[0].step, CopyStep::FolderFailed);
    EXPECT_STREQ(copy.Report().Events()[0].path, (app + "data").c_str());
    EXPECT_EQ(copy.Report().Failures(), 1);
}

// A "dirs" entry may name a folder that the package lacks: its empty folder
// is made, and that is no failure.
TEST_F(TreeCopy, AMissingSourceIsNoFailure) {
    DiskCopy copy;
    CopyFolderTree((pkg + "none").c_str(), app.c_str(), copy.Walk());
    EXPECT_EQ(Installed(), (Entries{{"none\\", "<dir>"}}));
    ASSERT_EQ(copy.Report().Events().size(), 1u);
    EXPECT_EQ(copy.Report().Events()[0].step, CopyStep::FolderMade);
    EXPECT_EQ(copy.Report().Failures(), 0);
}

// The target's parent is outside the install folder: a source ending in ".."
// is not copied at all. Without this, the package itself would land beside
// the install folder.
TEST_F(TreeCopy, SourceEndingInParentStepsCopiesNothing) {
    const Entries before = Snapshot(root.Path());
    for (const char* ending : {"..", "..\\", "../", "img\\..", "img\\..\\..", "img/../.."}) {
        SCOPED_TRACE(ending);
        DiskCopy copy;
        CopyFolderTree((pkg + "data\\" + ending).c_str(), app.c_str(), copy.Walk());
        EXPECT_EQ(Snapshot(root.Path()), before);
        ASSERT_EQ(copy.Report().Events().size(), 1u);
        EXPECT_EQ(copy.Report().Events()[0].reason, SkipReason::ParentStep);
    }
}

// Names beginning with "~ldr." are the launcher's own (its stage folder
// among them): a package delivers no file or folder of such a name, by
// whatever walk or list entry it is reached, and each is a step skipped for
// that reason. Anything else around them arrives.
TEST_F(TreeCopy, NamesOfTheLaunchersOwnAreNeverDelivered) {
    for (const char* folder : {"Own", "Own\\~ldr.stage", "Own\\data", "Own\\data\\~LDR.Deep"})
        ASSERT_TRUE(CreateDirectoryA((root / folder).c_str(), nullptr)) << folder;
    for (const char* file :
         {"Own\\a.dll", "Own\\~ldr.published", "Own\\~ldr.stage\\files.txt", "Own\\data\\b.txt",
          "Own\\data\\~Ldr.x.dll", "Own\\data\\~LDR.Deep\\c.txt"})
        ASSERT_TRUE(WriteFileText(root / file, "new")) << file;
    const std::string own = root / "Own\\";
    const struct {
        const char* name;
        std::function<void(CopyWalk&)> walk;
        Entries expected;
        std::vector<std::string> skipped; // below the install folder
    } cases[] = {
        {"files=*",
         [&](CopyWalk& walk) { CopyMatchingFiles((own + "*").c_str(), app.c_str(), true, walk); },
         {{"a.dll", "new"}, {"data\\", "<dir>"}, {"data\\b.txt", "new"}},
         {"~ldr.published", "~ldr.stage", "data\\~Ldr.x.dll", "data\\~LDR.Deep"}},
        {"files naming one",
         [&](CopyWalk& walk) {
             CopyMatchingFiles((own + "~ldr.published").c_str(), app.c_str(), true, walk);
         },
         {},
         {"~ldr.published"}},
        {"a dirs entry",
         [&](CopyWalk& walk) { CopyFolderTree((own + "~ldr.stage").c_str(), app.c_str(), walk); },
         {},
         {"~ldr.stage"}},
        {"a dirs entry below",
         [&](CopyWalk& walk) { CopyFolderTree((own + "data").c_str(), app.c_str(), walk); },
         {{"data\\", "<dir>"}, {"data\\b.txt", "new"}},
         {"data\\~Ldr.x.dll", "data\\~LDR.Deep"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearApp();
        DiskCopy copy;
        c.walk(copy.Walk());
        EXPECT_EQ(Installed(), c.expected);
        std::vector<std::string> skipped;
        for (const CopyEvent& event : copy.Report().Events()) {
            if (event.step != CopyStep::Skipped)
                continue;
            EXPECT_EQ(event.reason, SkipReason::OwnName) << event.path;
            skipped.push_back(std::string(event.path).substr(app.size()));
        }
        std::sort(skipped.begin(), skipped.end());
        std::vector<std::string> expected = c.skipped;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(skipped, expected);
        EXPECT_EQ(copy.Report().Failures(), 0);
    }
}

// Copies as the platform does, but cuts short every copy of a file below an
// "img" folder, as a share that drops midway would.
bool CopyShortBelowImg(const char* source, const char* destination, bool failIfExists,
                       CopyProgress*) {
    if (!CopyFileA(source, destination, failIfExists))
        return false;
    if (std::string(source).find("\\img\\") == std::string::npos)
        return true;
    HANDLE file = CreateFileA(destination, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFilePointer(file, 3, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
    return true;
}

// A copy that fails in a folder deep in the tree leaves the old file there
// and no temporary copy beside it.
TEST_F(TreeCopy, ACopyThatFailsDeepInTheTreeLeavesTheOldFileAndNoTemporaryCopy) {
    for (const char* folder : {"data", "data\\img", "data\\img\\deep"})
        ASSERT_TRUE(CreateDirectoryA((app + folder).c_str(), nullptr));
    for (const char* file : {"data\\img\\x.png", "data\\img\\deep\\y.bin"})
        ASSERT_TRUE(WriteFileText(app + file, "old"));
    DiskOptions options;
    options.copier = CopyShortBelowImg;
    DiskCopy copy(options);

    CopyFolderTree((pkg + "data").c_str(), app.c_str(), copy.Walk());

    EXPECT_EQ(copy.Report().Failures(), 2);
    EXPECT_FALSE(HasTempCopies(app));
    Entries expected = Prefixed("data\\", Package("data\\"));
    expected["data\\img\\x.png"] = "old";
    expected["data\\img\\deep\\y.bin"] = "old";
    EXPECT_EQ(Installed(), expected);
}

// Windows neither creates folders beyond 247 bytes nor copies files beyond 259;
// Wine would. Such a branch ends, and nothing is made under a cut name.
TEST_F(TreeCopy, BranchBeyondThePathLimitIsSkippedNotCut) {
    const std::string level1 = std::string(240 - (app + "data\\").size(), 'L');
    const std::string level2 = "second level";
    const std::string fitting = "f.txt";
    const std::string tooLong = std::string(262 - (app + "data\\" + level1 + "\\").size(), 'n');
    const std::string source = pkg + "data\\" + level1 + "\\";
    ASSERT_TRUE(CreateDirectoryA(source.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((source + level2).c_str(), nullptr));
    for (const std::string& file : {source + fitting, source + tooLong, source + level2 + "\\x"})
        ASSERT_TRUE(WriteLongFileText(file, "new")) << file;

    CopyFolderTree((pkg + "data").c_str(), app.c_str(), DiskCopy().Walk());

    Entries expected = Prefixed("data\\", Package("data\\"));
    expected.erase("data\\" + level1 + "\\" + tooLong);
    expected.erase("data\\" + level1 + "\\" + level2 + "\\");
    expected.erase("data\\" + level1 + "\\" + level2 + "\\x");
    ASSERT_EQ(expected.count("data\\" + level1 + "\\" + fitting), 1u);
    EXPECT_EQ(Installed(), expected);
}

// Wine shows Unix directory links as folders and follows them. Its
// CreateSymbolicLinkA makes none, so the test asks the Unix ln for them.
class LinkedTree : public TreeCopy {
protected:
    // Wine's RemoveDirectory would follow a link and the temporary folder's
    // clean-up with it; the links go first, by the Unix rm.
    void TearDown() override {
        for (const std::string& link : m_links)
            RemoveUnixLink(link);
        TreeCopy::TearDown();
    }

    bool MakeUnixLink(const std::string& link, const std::string& target) {
        if (!::MakeUnixLink(link, target))
            return false;
        m_links.push_back(link);
        return true;
    }

    std::vector<std::string> m_links;

    // Copies in a thread of its own: a descent that loops is reported and the
    // program ends, rather than hanging the run.
    struct CopyJob {
        std::string source;
        std::string target;
        int linksSkipped;
    };

    static DWORD WINAPI RunCopyJob(void* argument) {
        CopyJob* job = static_cast<CopyJob*>(argument);
        DiskCopy copy;
        CopyFolderTree(job->source.c_str(), job->target.c_str(), copy.Walk());
        for (const CopyEvent& event : copy.Report().Events())
            job->linksSkipped += event.reason == SkipReason::LinkToAncestor ? 1 : 0;
        return 0;
    }

    // The time the copy took; linksSkipped counts the links it passed over.
    static DWORD TimedCopy(const std::string& source, const std::string& target,
                           int& linksSkipped) {
        CopyJob job{source, target, 0};
        const DWORD start = GetTickCount();
        HANDLE thread = CreateThread(nullptr, 0, RunCopyJob, &job, 0, nullptr);
        if (WaitForSingleObject(thread, 60000) == WAIT_TIMEOUT) {
            std::fprintf(stderr, "CopyFolderTree of %s did not finish: a link loop was followed\n",
                         source.c_str());
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 1);
        }
        CloseHandle(thread);
        linksSkipped = job.linksSkipped;
        return GetTickCount() - start;
    }
};

TEST_F(LinkedTree, LinksBackToAnAncestorAreNotFollowedOthersAre) {
    ASSERT_TRUE(CreateDirectoryA((pkg + "other").c_str(), nullptr));
    ASSERT_TRUE(WriteFileText(pkg + "other\\o.txt", "new o"));
    const Entries plain = Prefixed("data\\", Package("data\\"));

    // The same tree without links, for comparison of the times.
    int linksSkipped = 0;
    const DWORD plainMs = TimedCopy(pkg + "data", app, linksSkipped);
    EXPECT_EQ(Installed(), plain);
    EXPECT_EQ(linksSkipped, 0);
    ClearApp();

    const struct {
        const char* link;
        const char* target;
    } links[] = {
        {"data\\loop one", "data"},
        {"data\\loop two", "data"},
        {"data\\img\\up", "data"},
        {"data\\img\\deep\\self", "data\\img\\deep"},
        {"data\\img\\deep\\up two", "data\\img"},
        {"data\\side", "other"},
        {"other\\back", "data"},
    };
    for (const auto& l : links) {
        if (!MakeUnixLink(pkg + l.link, pkg + l.target))
            GTEST_SKIP() << "no Unix links here (not running under Wine?): " << l.link;
    }

    const DWORD linkedMs = TimedCopy(pkg + "data", app, linksSkipped);
    // Six lead back up: the five inside data and other\\back, met through data\\side.
    EXPECT_EQ(linksSkipped, 6);
    Entries expected = plain;
    expected["data\\side\\"] = "<dir>";
    expected["data\\side\\o.txt"] = "new o";
    EXPECT_EQ(Installed(), expected);
    RecordProperty("plain_ms", static_cast<int>(plainMs));
    RecordProperty("linked_ms", static_cast<int>(linkedMs));
    std::printf("tree copied in %lu ms without links, %lu ms with seven links\n",
                static_cast<unsigned long>(plainMs), static_cast<unsigned long>(linkedMs));
}

// A folder of the package that cannot be read keeps the package from
// landing whole; the rest of the tree is copied.
TEST_F(LinkedTree, AFolderThatCannotBeReadIsAFailure) {
    const std::string locked = pkg + "data\\img";
    const auto unreadable = [&] {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((locked + "\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
        return find == INVALID_HANDLE_VALUE;
    };
    if (!RunUnix("/bin/chmod 000", locked, "", unreadable))
        GTEST_SKIP() << "the folder could not be made unreadable (root?)";
    DiskCopy copy;
    CopyFolderTree((pkg + "data").c_str(), app.c_str(), copy.Walk());
    RunUnix("/bin/chmod 755", locked, "", [&] { return !unreadable(); });

    EXPECT_EQ(copy.Report().Failures(), 1);
    EXPECT_EQ(copy.Report().Count(CopyStep::ListFailed), 1);
    EXPECT_EQ(ReadFileText(app + "data\\a.txt"), "new Pkg\\data\\a.txt");
}

} // namespace
