// The update check and run as a user meets them: the built launcher in an
// install folder, a package folder named by the installed options.ini, and
// the probe as the main program, which must start in every case with the
// argument text intact.
#include "update/copy/CopyRules.h"

#include "tests/wine/UpdateFixture.h"

namespace {

const char kArguments[] = "update \"with quotes\" and\ttab ";

// Expected install content: "dest" holds the text "dest" (copied from the
// same path in the package), "dest<src" holds "src", and a path ending in a
// backslash is a folder.
Tree Expected(const std::vector<std::string>& entries) {
    Tree tree;
    for (const std::string& entry : entries) {
        const size_t from = entry.find('<');
        const std::string dest = entry.substr(0, from);
        if (dest.back() == '\\')
            tree[dest] = "<dir>";
        else
            tree[dest] = from == std::string::npos ? dest : entry.substr(from + 1);
    }
    return tree;
}

class UpdateEndToEnd : public UpdateFixture {
protected:
    // Starts the launcher and checks that the main program followed, handed
    // the argument text as it was, once the box had gone.
    void RunAndExpectLaunch() {
        DeleteFileA(record.c_str());
        EXPECT_EQ(RunLoader(kArguments), 0u);
        auto values = ProbeRecord();
        EXPECT_EQ(values["commandline"], QuotedProgram() + " " + kArguments);
        EXPECT_EQ(values["updatebox"], "0");
    }

    // Notes a settings file as it is, to show later that it was not written.
    class Untouched {
    public:
        explicit Untouched(const std::string& path)
            : m_path(path), m_text(ReadFileText(path)), m_old(MakeFileOld(path)),
              m_time(LastWriteTime(path)) {}
        void Check() const {
            EXPECT_TRUE(m_old);
            EXPECT_EQ(ReadFileText(m_path), m_text);
            EXPECT_EQ(LastWriteTime(m_path), m_time) << "the installed settings were written";
        }

    private:
        std::string m_path;
        std::string m_text;
        bool m_old;
        unsigned long long m_time;
    };
};

// Whether a run takes place, and what it records, by the two version ids.
TEST_F(UpdateEndToEnd, VersionIdsDecideWhetherTheUpdateRuns) {
    const struct {
        const char* name;
        const char* installedId;     // nullptr: no "verid" key
        const char* packageSettings; // nullptr: no package options.ini
        const char* recordedId;      // nullptr: no run, settings untouched
    } cases[] = {
        {"no package settings file", "1", nullptr, nullptr},
        {"no package verid", "1", "files=marker.txt\r\ndirs=", nullptr},
        {"package verid none", "1", "verid=none\r\nfiles=marker.txt\r\ndirs=", nullptr},
        {"equal ids", "7", "verid=7\r\nfiles=marker.txt\r\ndirs=", nullptr},
        {"equal empty ids", "", "verid=\r\nfiles=marker.txt\r\ndirs=", nullptr},
        {"ids differing in case", "v7", "verid=V7\r\nfiles=marker.txt\r\ndirs=", "V7"},
        {"none in capitals is an id", "1", "verid=NONE\r\nfiles=marker.txt\r\ndirs=", "NONE"},
        {"older package id", "2.0", "verid=1.0\r\nfiles=marker.txt\r\ndirs=", "1.0"},
        {"no installed verid", nullptr, "verid=7\r\nfiles=marker.txt\r\ndirs=", "7"},
        {"installed verid none", "none", "verid=7\r\nfiles=marker.txt\r\ndirs=", "7"},
        {"empty package verid", "7", "verid=\r\nfiles=marker.txt\r\ndirs=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(install / "marker.txt");
        RemoveTree(package / "options.ini");
        MakeTree(package.Path(), {"marker.txt"});
        WriteInstalledSettings(package.Path(), c.installedId);
        if (c.packageSettings != nullptr)
            WritePackageSettings(c.packageSettings);
        const Untouched settings(install / "options.ini");

        RunAndExpectLaunch();

        if (c.recordedId == nullptr) {
            settings.Check();
            EXPECT_FALSE(FileExists(install / "marker.txt")) << "an update ran";
        } else {
            EXPECT_EQ(InstalledVersionId(), c.recordedId);
            EXPECT_EQ(ReadFileText(install / "marker.txt"), "marker.txt") << "no update ran";
        }
    }
}

// After a run the ids are equal: the next start copies nothing, also for an
// id longer than the settings take.
TEST_F(UpdateEndToEnd, TheNextStartAfterARunCopiesNothing) {
    const std::string longId(300, 'L');
    const struct {
        std::string packageId;
        std::string recordedId;
    } cases[] = {{"7", "7"}, {longId, longId.substr(0, 255)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packageId.size());
        RemoveTree(install / "marker.txt");
        MakeTree(package.Path(), {"marker.txt"});
        WriteInstalledSettings(package.Path(), "1");
        WritePackageSettings("verid=" + c.packageId + "\r\nfiles=marker.txt\r\ndirs=");
        RunAndExpectLaunch();
        EXPECT_EQ(InstalledVersionId(), c.recordedId);
        ASSERT_TRUE(FileExists(install / "marker.txt"));

        ASSERT_TRUE(DeleteFileA((install / "marker.txt").c_str()));
        const Untouched settings(install / "options.ini");
        RunAndExpectLaunch();
        EXPECT_FALSE(FileExists(install / "marker.txt")) << "the update ran again";
        settings.Check();
    }
}

// A list of exactly length bytes: names that match nothing, separators, and
// last at its end.
std::string ListOfLength(size_t length, const std::string& last, bool separatorsOnly) {
    std::string list;
    if (!separatorsOnly) {
        for (int i = 0; list.size() + 12 + last.size() <= length; ++i)
            list += "absent" + std::to_string(1000 + i) + ";";
    }
    list += std::string(length - list.size() - last.size(), ';');
    return list + last;
}

// What the "files" and "dirs" lists bring into the install folder.
TEST_F(UpdateEndToEnd, ListsAreSplitAtEverySeparatorAndCopiedAsWritten) {
    const std::vector<std::string> contents = {
        "a.txt",
        "b.txt",
        " b.txt",
        "c.txt",
        "none",
        "data\\a.txt",
        "data\\deep\\b.txt",
        "sub\\x.dll",
        "sub\\y.dll",
        "sub\\readme.txt",
        "res\\img\\a.png",
        "res\\img\\small\\b.png",
        "help\\index.txt",
        "help\\images\\logo.txt",
        "last.txt",
        "last.tx",
        "lastdir\\x.txt",
        "lastdi\\x.txt",
    };
    const struct {
        const char* name;
        std::string lists; // the "files" and "dirs" lines
        std::vector<std::string> expected;
    } cases[] = {
        {"doubled and trailing separators", "files=a.txt;;b.txt,\r\ndirs=", {"a.txt", "b.txt"}},
        {"mixed and leading separators",
         "files=,;a.txt,b.txt;c.txt\r\ndirs=;",
         {"a.txt", "b.txt", "c.txt"}},
        {"a blank belongs to the entry", "files=a.txt; b.txt\r\ndirs=", {"a.txt", " b.txt"}},
        {"quotes belong to the entry", "files=a.txt;\"b.txt\"\r\ndirs=", {"a.txt"}},
        {"separators only", "files=;,;\r\ndirs=,", {}},
        {"present but empty lists", "files=\r\ndirs=", {}},
        {"no files key: the entry none", "dirs=", {"none"}},
        {"no dirs key: an empty folder none", "files=a.txt", {"a.txt", "none\\"}},
        {"a files entry naming a folder",
         "files=data\r\ndirs=",
         {"data\\", "data\\a.txt", "data\\deep\\", "data\\deep\\b.txt"}},
        {"a files entry with a folder part",
         "files=sub\\*.dll\r\ndirs=",
         {"x.dll<sub\\x.dll", "y.dll<sub\\y.dll"}},
        {"a dirs entry with inner backslashes",
         "files=\r\ndirs=res\\img",
         {"img\\", "img\\a.png<res\\img\\a.png", "img\\small\\",
          "img\\small\\b.png<res\\img\\small\\b.png"}},
        {"a nested dirs entry",
         "files=\r\ndirs=help",
         {"help\\", "help\\index.txt", "help\\images\\", "help\\images\\logo.txt"}},
        {"1019 bytes of files",
         "files=" + ListOfLength(1019, "last.txt", false) + "\r\ndirs=",
         {"last.txt"}},
        {"1021 bytes of dirs",
         "files=\r\ndirs=" + ListOfLength(1021, "lastdir", true),
         {"lastdir\\", "lastdir\\x.txt"}},
        // Longer than the run takes: the name cut short is not used at all.
        {"1020 bytes of files", "files=" + ListOfLength(1020, "last.txt", false) + "\r\ndirs=", {}},
        {"1022 bytes of dirs", "files=\r\ndirs=" + ListOfLength(1022, "lastdir", true), {}},
        {"nothing matches", "files=absent.txt;*.none\r\ndirs=", {}},
    };
    MakeTree(package.Path(), contents);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : Installed())
            RemoveTree(install / entry.first);
        WriteInstalledSettings(package.Path(), "1");
        WritePackageSettings("verid=2\r\n" + c.lists);

        RunAndExpectLaunch();

        EXPECT_EQ(Installed(), Expected(c.expected));
        // Recorded however much was copied.
        EXPECT_EQ(InstalledVersionId(), "2");
    }
}

// The update path is read once; the folder list only after the files, so a
// package that brings a new installed options.ini has its folder list read
// through the new update path, while the folders still come from the first.
TEST_F(UpdateEndToEnd, FilesReplaceTheInstalledSettingsBeforeTheFolderListIsRead) {
    TempFolder second{"loader second package"};
    MakeTree(package.Path(), {"shared\\from first.txt", "first only\\x.txt"});
    MakeTree(second.Path(), {"shared\\from second.txt", "second only\\x.txt"});
    WriteInstalledSettings(package.Path(), "1");
    WritePackageSettings("updatepath=" + second.Path() +
                         "\r\nverid=2\r\nfiles=options.ini\r\ndirs=first only");
    ASSERT_TRUE(WriteFileText(second / "options.ini",
                              "[update]\r\nverid=3\r\nfiles=\r\ndirs=shared;second only"));

    RunAndExpectLaunch();

    EXPECT_EQ(Installed(), Expected({"shared\\", "shared\\from first.txt", "second only\\"}));
    // The new file, with the id read before the run.
    char updatePath[MAX_PATH];
    GetPrivateProfileStringA("update", "updatepath", "", updatePath, sizeof(updatePath),
                             (install / "options.ini").c_str());
    EXPECT_EQ(updatePath, second.Path());
    EXPECT_EQ(InstalledVersionId(), "2");
}

// Copies go into the launcher's own folder, whatever the current folder is:
// the fixture starts every launcher in another folder, which must stay empty.
TEST_F(UpdateEndToEnd, CopiesGoIntoTheLaunchersFolderNeverTheCurrentOne) {
    MakeTree(package.Path(), {"a.txt", "help\\index.txt"});
    WriteInstalledSettings(package.Path(), "1");
    WritePackageSettings("verid=2\r\nfiles=a.txt\r\ndirs=help");
    RunAndExpectLaunch();
    EXPECT_EQ(Installed(), Expected({"a.txt", "help\\", "help\\index.txt"}));
    auto current = Snapshot(elsewhere.Path());
    current.erase("probe record.txt");
    EXPECT_EQ(current, Tree{});
}

// A relative update path leads from the launcher's folder, never from the
// folder the program was started in (a shortcut's "Start in"), which here
// holds a package of its own.
TEST_F(UpdateEndToEnd, ARelativeUpdatePathLeadsFromTheLaunchersFolder) {
    for (const TempFolder* folder : {&install, &elsewhere}) {
        const std::string updates = *folder / "updates\\";
        CreateDirectoryA(updates.c_str(), nullptr);
        const std::string id = folder == &install ? "2" : "decoy";
        ASSERT_TRUE(
            WriteFileText(updates + "options.ini",
                          "[update]\r\nverid=" + id + "\r\nfiles=" + id + ".txt\r\ndirs=\r\n"));
        ASSERT_TRUE(WriteFileText(updates + id + ".txt", id));
    }
    WriteInstalledSettings("updates", "1");
    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "2");
    EXPECT_EQ(ReadFileText(install / "2.txt"), "2");
    EXPECT_FALSE(FileExists(install / "decoy.txt"));
}

// A launcher killed in the middle of its copy has not recorded the id and
// left no file half copied: the next start runs the update again and
// completes it, and nothing but the package's files has changed.
TEST_F(UpdateEndToEnd, AnInterruptedUpdateRunsAgainAtTheNextStart) {
    const int kBigFiles = 8;
    for (int i = 0; i < kBigFiles; ++i)
        ASSERT_TRUE(WriteBigFile(package / ("big" + std::to_string(i) + ".bin"), 48 << 20,
                                 static_cast<unsigned>(i)));
    MakeTree(package.Path(), {"help\\index.txt", "help\\images\\logo.txt"});
    MakeTree(install.Path(), {"keep.txt", "help\\own notes.txt", "big0.bin"});
    WriteInstalledSettings(package.Path(), "1");
    WritePackageSettings("verid=2\r\nfiles=big*.bin\r\ndirs=help");
    const Tree before = Installed();

    DeleteFileA(record.c_str());
    HANDLE loader = StartLoader(kArguments);
    ASSERT_NE(loader, nullptr);
    // Kill it as soon as a new big file starts to arrive.
    bool copying = false;
    for (int i = 0; i < 60000 && !copying; ++i) {
        for (int f = 1; f < kBigFiles && !copying; ++f)
            copying = FileExists(install / ("big" + std::to_string(f) + ".bin"));
        if (!copying && WaitForSingleObject(loader, 1) == WAIT_OBJECT_0)
            break;
    }
    TerminateProcess(loader, 1);
    WaitForSingleObject(loader, 10000);
    CloseHandle(loader);
    ASSERT_TRUE(copying) << "the copy was not seen";
    EXPECT_EQ(InstalledVersionId(), "1") << "the id was recorded before the copy had finished";
    EXPECT_FALSE(FileExists(record)) << "the main program started during the update";

    // Every file is as it was or as the package has it, whole; a temporary
    // copy is all the killed run may leave besides.
    Tree delivered = Snapshot(package.Path());
    delivered.erase("options.ini");
    const Tree killed = Installed();
    for (const auto& entry : before)
        EXPECT_EQ(killed.count(entry.first), 1u) << entry.first << " was lost";
    for (const auto& entry : killed) {
        if (IsCopyTempName(entry.first.substr(entry.first.find_last_of('\\') + 1).c_str()))
            continue;
        const auto old = before.find(entry.first);
        const auto whole = delivered.find(entry.first);
        EXPECT_TRUE((old != before.end() && old->second == entry.second) ||
                    (whole != delivered.end() && whole->second == entry.second))
            << entry.first << " holds neither its old content nor the package's whole file";
    }

    RunAndExpectLaunch();
    EXPECT_EQ(InstalledVersionId(), "2");
    Tree expected = before;
    for (const auto& entry : delivered)
        expected[entry.first] = entry.second;
    EXPECT_EQ(Installed(), expected);
}

// The update folder on a network share: \\fileserver\updates, which Wine
// serves from $WINEPREFIX/dosdevices/unc/fileserver/updates.
class UpdateFromShare : public UpdateEndToEnd {
protected:
    void SetUp() override {
        UpdateEndToEnd::SetUp();
        share = ServeShare("updates");
        if (share.empty())
            GTEST_SKIP() << "no Wine prefix to serve the share from";
    }
    std::string share;
};

TEST_F(UpdateFromShare, AnUpdatePathOnAShareIsUpdatedFrom) {
    MakeTree(share, {"a.txt", "help\\index.txt"});
    ASSERT_TRUE(
        WriteFileText(share + "options.ini", "[update]\r\nverid=2\r\nfiles=a.txt\r\ndirs=help"));
    const struct {
        const char* updatePath;
    } cases[] = {{"\\\\fileserver\\updates"}, {"\\\\fileserver\\updates\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.updatePath);
        for (const auto& entry : Installed())
            RemoveTree(install / entry.first);
        WriteInstalledSettings(c.updatePath, "1");
        RunAndExpectLaunch();
        EXPECT_EQ(Installed(), Expected({"a.txt", "help\\", "help\\index.txt"}));
        EXPECT_EQ(InstalledVersionId(), "2");
    }
}

TEST_F(UpdateFromShare, AShareThatCannotBeReachedMeansNoRun) {
    MakeTree(share, {"a.txt"});
    ASSERT_TRUE(WriteFileText(share + "options.ini", "[update]\r\nverid=2\r\nfiles=a.txt"));
    for (const char* updatePath : {"\\\\fileserver\\nosuchshare", "\\\\nosuchserver\\updates"}) {
        SCOPED_TRACE(updatePath);
        WriteInstalledSettings(updatePath, "1");
        const Untouched settings(install / "options.ini");
        RunAndExpectLaunch();
        settings.Check();
        EXPECT_EQ(Installed(), Tree{});
    }
}

} // namespace
