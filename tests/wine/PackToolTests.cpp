// loader-pack, run as publishers run it: lint finds each pitfall, plan tells
// what the launcher then does, publish replaces a package while launchers
// update from it, verify tells a complete install from a partial one.
#include "tests/wine/PackFixture.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <set>

namespace {

using PackTool = PackFixture;

// JSON as loader-pack writes it: a backslash doubled, a quote escaped.
std::string Json(const std::string& text) {
    std::string escaped;
    for (const char ch : text) {
        if (ch == '\\' || ch == '"')
            escaped += '\\';
        escaped += ch;
    }
    return escaped;
}

std::string ListOfLength(size_t length, const std::string& last) {
    std::string list;
    for (int i = 0; list.size() + 12 + last.size() <= length; ++i)
        list += "absent" + std::to_string(1000 + i) + ";";
    return list + std::string(length - list.size() - last.size(), ';') + last;
}

// One package for each pitfall, and the finding lint reports for it.
TEST_F(PackTool, LintFindsEachPitfall) {
    const std::string deepInstall = "C:\\" + std::string(200, 'd');
    const struct {
        const char* name;
        std::string settings;          // raw options.ini
        std::vector<std::string> tree; // files of the package
        std::string options;           // more command-line options
        std::string finding;           // in the JSON output
        std::string installed = {};    // an install's options.ini, given with --install-folder
    } cases[] = {
        {"byte-order mark",
         "\xEF\xBB\xBF[update]\r\nverid=2\r\nfiles=a.txt\r\ndirs=\r\n",
         {"a.txt"},
         "",
         R"("severity":"error","subject":"options.ini","problem":"a UTF-8 byte-order mark)"},
        {"files over 1019 bytes",
         "[update]\r\nverid=2\r\nfiles=" + ListOfLength(1030, "last.txt") + "\r\ndirs=\r\n",
         {"last.txt"},
         "",
         R"("severity":"error","subject":"files","problem":"the list is 1030 bytes long)"},
        {"dirs over 1021 bytes",
         "[update]\r\nverid=2\r\nfiles=\r\ndirs=" + ListOfLength(1030, "last") + "\r\n",
         {"last\\x.txt"},
         "",
         R"("severity":"error","subject":"dirs","problem":"the list is 1030 bytes long)"},
        {"blank after a separator",
         "[update]\r\nverid=2\r\nfiles=a.txt; b.txt\r\ndirs=\r\n",
         {"a.txt", "b.txt"},
         "",
         R"("severity":"warning","subject":" b.txt")"},
        {"verid over 255 bytes",
         "[update]\r\nverid=" + std::string(300, 'v') + "\r\nfiles=a.txt\r\ndirs=\r\n",
         {"a.txt"},
         "",
         R"("severity":"error","subject":"verid","problem":"the id is 300 bytes long")"},
        {"no verid",
         "[update]\r\nfiles=a.txt\r\ndirs=\r\n",
         {"a.txt"},
         "",
         R"("severity":"error","subject":"verid","problem":"the package has no verid")"},
        {"entry matching nothing",
         "[update]\r\nverid=2\r\nfiles=a.txt;*.none\r\ndirs=\r\n",
         {"a.txt"},
         "",
         R"("severity":"warning","subject":"*.none","problem":"the files entry matches nothing")"},
        {"dirs entry naming no folder",
         "[update]\r\nverid=2\r\nfiles=\r\ndirs=help\r\n",
         {"a.txt"},
         "",
         R"("severity":"warning","subject":"help","problem":"the dirs entry names no folder)"},
        {"a name of the launcher's own",
         "[update]\r\nverid=2\r\nfiles=*.txt\r\ndirs=\r\n",
         {"a.txt", "~LDR.notes.txt"},
         "",
         R"(~LDR.notes.txt","problem":"a name of the launcher's own","launcher":"skips it")"},
        {"parent step",
         "[update]\r\nverid=2\r\nfiles=\r\ndirs=data\\..\r\n",
         {"data\\a.txt"},
         "",
         R"(\"..\" leads out of the install folder")"},
        {"absolute entry",
         "[update]\r\nverid=2\r\nfiles=C:\\windows\\*.ini\r\ndirs=\r\n",
         {"a.txt"},
         "",
         R"("severity":"error","subject":"C:\\windows\\*.ini","problem":"the entry names a path outside)"},
        {"two dirs of one name",
         "[update]\r\nverid=2\r\nfiles=\r\ndirs=a\\img;b\\img\r\n",
         {"a\\img\\x.png", "b\\img\\y.png"},
         "",
         R"("severity":"warning","subject":"b\\img","problem":"two dirs entries end in the same name, img")"},
        {"options.ini among the files",
         "[update]\r\nverid=2\r\nfiles=*.*\r\ndirs=\r\n",
         {"a.txt"},
         "",
         R"("severity":"warning","subject":"options.ini","problem":"the package's options.ini is among its files and names no updatepath")"},
        {"options.ini among the files, naming an update folder",
         "[update]\r\nverid=2\r\nfiles=*.*\r\ndirs=\r\nupdatepath=\\\\server\\new\r\n",
         {"a.txt"},
         "",
         R"("severity":"warning","subject":"options.ini","problem":"the package's options.ini is among its files","launcher":"installs it on every PC, which then updates from \\\\server\\new")"},
        {"path too long under the install folder",
         "[update]\r\nverid=2\r\nfiles=" + std::string(70, 'n') + ".txt\r\ndirs=\r\n",
         {std::string(70, 'n') + ".txt"},
         "--install-folder " + deepInstall,
         R"("severity":"warning","subject":")" + Json(deepInstall + "\\" + std::string(70, 'n')) +
             R"(.txt","problem":"path longer than 259 bytes")"},
        {"no files key",
         "[update]\r\nverid=2\r\ndirs=\r\n",
         {"a.txt"},
         "",
         R"("severity":"error","subject":"files","problem":"the package has no files key")"},
        {"no dirs key",
         "[update]\r\nverid=2\r\nfiles=a.txt\r\n",
         {"a.txt"},
         "",
         R"("severity":"error","subject":"dirs","problem":"the package has no dirs key")"},
        {"a misspelt package key",
         "[update]\r\nverid=2\r\nfiles=a.txt\r\ndirs=\r\nskipunchaged=1\r\n",
         {"a.txt"},
         "",
         R"("severity":"error","subject":"skipunchaged","problem":"the key is unknown; skipunchanged misspelt?")"},
        {"a misspelt installed key",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"error","subject":"publickye","problem":"the key is unknown; publickey misspelt?")",
         "[update]\r\nupdatepath=\\\\server\\updates\r\npublickye=BEU6\r\n"},
        {"a relative update path",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"warning","subject":"updatepath","problem":"the update folder is a relative path")",
         "[update]\r\nupdatepath=updates\r\n"},
        {"an empty public key",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"error","subject":"publickey","problem":"the key is empty")",
         "[update]\r\nupdatepath=\\\\server\\updates\r\npublickey=\r\n"},
        {"a rollout that is no number",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\nrollout=50%\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"error","subject":"rollout","problem":"the rollout \"50%\" is not an integer from 0 to 100","launcher":"admits no PC)"},
        {"a rollout over 100",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\nrollout=101\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"error","subject":"rollout","problem":"the rollout \"101\" is not)"},
        {"rings and a rollout, for launchers that ignore them",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\nrings=pilot\r\nrollout=0\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"note","subject":"rings, rollout","problem":"launchers built before rings and rollout ignore these keys and update every PC")"},
        {"rings naming no ring",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\nrings= ; ,\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"warning","subject":"rings","problem":"the value names no ring","launcher":"takes the package on every PC)"},
        {"a sequence without a publickey",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"warning","subject":"sequence","problem":"a sequence without a publickey")",
         "[update]\r\nupdatepath=\\\\server\\updates\r\nsequence=7\r\n"},
        {"a sequence that is no number",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"error","subject":"sequence","problem":"the sequence \"7x\" is not a number of at most 18 digits","launcher":"takes it as the highest and refuses every signed package")",
         "[update]\r\nupdatepath=\\\\server\\updates\r\npublickey=BEU6\r\nsequence=7x\r\n"},
        {"a prefetch out of range",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"warning","subject":"prefetch","problem":"the prefetch \"5\" is not a number of seconds from 10 to 86400","launcher":"fetches nothing ahead)",
         "[update]\r\nupdatepath=\\\\server\\updates\r\nprefetch=5\r\n"},
        {"a ring holding a separator",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"warning","subject":"ring","problem":"the ring \"pilot;it\" holds a separator)",
         "[update]\r\nupdatepath=\\\\server\\updates\r\nring=pilot;it\r\n"},
        {"required, explained",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\nrequired=1\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"note","subject":"required","problem":"a run of this package that does not complete)"},
        {"required without a signature",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\nrequired=1\r\n",
         {"2\\a.txt"},
         "",
         R"x("severity":"warning","subject":"required","problem":"the package is required but not signed (no package.sig)","launcher":"cannot know the package is the publisher's)x"},
        {"a required that is neither 1 nor 0",
         "[update]\r\nverid=2\r\nfiles=2\\*\r\ndirs=\r\nrequired=yes\r\n",
         {"2\\a.txt"},
         "",
         R"("severity":"warning","subject":"required","problem":"the value \"yes\" is neither 1 nor 0","launcher":"reads it as 0)"},
        {"files replaced in place",
         "[update]\r\nverid=2\r\nfiles=a.txt\r\ndirs=\r\n",
         {"a.txt"},
         "",
         R"("severity":"note","subject":"files","problem":"the package's files lie in the update folder itself")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("loader lint");
        TempFolder installed("loader lint install");
        MakeTree(folder.Path(), c.tree);
        ASSERT_TRUE(WriteFileText(folder / "options.ini", c.settings));
        std::string options = c.options;
        if (!c.installed.empty()) {
            ASSERT_TRUE(WriteFileText(installed / "options.ini", c.installed));
            options += " --install-folder " + Quoted(installed.Path());
        }
        const PackRun run = Pack("lint " + Quoted(folder.Path()) + " --json " + options);
        EXPECT_NE(run.output.find(c.finding), std::string::npos) << run.output;
        const bool error = c.finding.find(R"("severity":"error")") != std::string::npos ||
                           c.finding.find("leads out") != std::string::npos;
        EXPECT_EQ(run.exitCode, error ? 1u : 0u) << run.output;
    }

    // A package that publish laid out has nothing to report.
    TempFolder source("loader clean source");
    TempFolder update("loader clean update");
    MakeTree(source.Path(), {"a.txt", "data\\b.txt"});
    ASSERT_EQ(Pack("publish " + Quoted(source.Path()) + " " + Quoted(update.Path())).exitCode, 0u);
    const PackRun clean = Pack("lint " + Quoted(update.Path()) + " --json");
    EXPECT_EQ(clean.exitCode, 0u);
    EXPECT_NE(clean.output.find(R"("findings":[],"errors":0,"warnings":0,"notes":0)"),
              std::string::npos)
        << clean.output;

    // Required and signed: explained, with nothing to warn of.
    TempFolder keys("loader lint keys");
    TempFolder required("loader required update");
    ASSERT_EQ(Pack("keygen " + Quoted(keys / "publisher.key")).exitCode, 0u);
    ASSERT_EQ(Pack("publish " + Quoted(source.Path()) + " " + Quoted(required.Path()) +
                   " --required --key " + Quoted(keys / "publisher.key"))
                  .exitCode,
              0u);
    const PackRun signedRequired = Pack("lint " + Quoted(required.Path()) + " --json");
    EXPECT_EQ(signedRequired.exitCode, 0u);
    EXPECT_NE(signedRequired.output.find(R"("errors":0,"warnings":0,"notes":1)"), std::string::npos)
        << signedRequired.output;
}

// The steps a plan names: "step path" for every file and folder.
std::set<std::string> PlannedSteps(const std::string& json) {
    std::set<std::string> steps;
    const std::string marker = "{\"step\":\"";
    for (size_t at = json.find(marker); at != std::string::npos; at = json.find(marker, at + 1)) {
        const size_t stepEnd = json.find('"', at + marker.size());
        const std::string step = json.substr(at + marker.size(), stepEnd - at - marker.size());
        const std::string pathKey = "\"path\":\"";
        const size_t pathStart = json.find(pathKey, stepEnd) + pathKey.size();
        std::string path;
        for (size_t i = pathStart; json[i] != '"'; ++i) {
            if (json[i] == '\\')
                ++i;
            path += json[i];
        }
        steps.insert(step + " " + path);
    }
    return steps;
}

// What a run did to the install folder, in the plan's words.
std::set<std::string> Changes(const Tree& before, const Tree& after) {
    std::set<std::string> changes;
    for (const auto& entry : after) {
        const auto old = before.find(entry.first);
        const bool folder = entry.second == "<dir>";
        std::string path = entry.first;
        if (folder)
            path.pop_back();
        if (old == before.end())
            changes.insert((folder ? "folder made " : "new ") + path);
        else if (!folder && old->second != entry.second)
            changes.insert("replaced " + path);
    }
    return changes;
}

// The plan comes from the launcher's own walk: what it says is what a run does.
TEST_F(PackTool, ThePlanIsWhatTheLauncherDoes) {
    const struct {
        const char* name;
        std::vector<std::string> package;
        std::vector<std::string> installed;
        std::string lists;
    } cases[] = {
        {"files, folders and a tree",
         {"a.txt", "b.dll", "sub\\c.dll", "help\\i.txt", "help\\img\\x.png"},
         {"a.txt", "help\\old.txt"},
         "files=*.txt;sub\\*.dll\r\ndirs=help"},
        {"a files entry naming a folder, a missing dirs entry",
         {"data\\a.txt", "data\\deep\\b.txt"},
         {},
         "files=data\r\ndirs=missing;res\\none"},
        {"one file into an existing folder", {"only.txt"}, {"only.txt"}, "files=only.txt\r\ndirs="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : Installed())
            RemoveTree(install / entry.first);
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        MakeTree(package.Path(), c.package);
        MakeTree(install.Path(), c.installed);
        for (const std::string& file : c.installed)
            ASSERT_TRUE(WriteFileText(install / file, "old " + file));
        WritePackageSettings("verid=2\r\n" + c.lists);
        WriteInstalledSettings(package.Path(), "1");

        const PackRun plan =
            Pack("plan " + Quoted(package.Path()) + " " + Quoted(install.Path()) + " --json");
        EXPECT_EQ(plan.exitCode, 0u) << plan.output;
        EXPECT_NE(plan.output.find(R"("runs":true)"), std::string::npos) << plan.output;
        const Tree before = Installed();
        RunLoader("planned");
        EXPECT_EQ(PlannedSteps(plan.output), Changes(before, Installed())) << plan.output;
        EXPECT_EQ(InstalledVersionId(), "2");
    }
}

// Under Wine, a folder without Unix write permission shows the read-only
// attribute, and no file can be made in it.
bool ShowsReadOnly(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A folder in which the running user can make no file while the object
// lives, as on a share without write rights: its Unix permissions say so.
class WriteProtected {
public:
    explicit WriteProtected(const std::string& folder)
        : m_folder(folder),
          m_holds(RunUnix("/bin/chmod a-w", folder, "", [&] { return ShowsReadOnly(folder); })) {}
    ~WriteProtected() {
        RunUnix("/bin/chmod u+w", m_folder, "", [&] { return !ShowsReadOnly(m_folder); });
    }
    WriteProtected(const WriteProtected&) = delete;
    WriteProtected& operator=(const WriteProtected&) = delete;
    bool Holds() const { return m_holds; }

private:
    std::string m_folder;
    bool m_holds;
};

// plan reads the install as its launcher does (its updatepath, a relative one
// from the install folder, its publickey) and knows whether the install
// folder can be written: what it says is what the launcher then does.
TEST_F(PackTool, PlanReadsTheInstallAsItsLauncherDoes) {
    TempFolder keys("loader keys");
    TempFolder release("loader release");
    MakeTree(release.Path(), {"a.txt", "help\\index.txt"});
    const PackRun key = Pack("keygen " + Quoted(keys / "publisher.key"));
    ASSERT_EQ(key.exitCode, 0u) << key.output;
    const std::string publicKey = key.output.substr(0, key.output.find_first_of("\r\n"));
    const std::string packagePath = package.Path();
    const std::string packageName =
        packagePath.substr(packagePath.rfind('\\', packagePath.size() - 2) + 1, std::string::npos);

    const struct {
        const char* name;
        std::string installed; // install\options.ini beside verid=1
        bool signedPackage;
        bool tampered;       // a signed file changed after publishing
        bool writeProtected; // the install folder
        bool bothFolders;    // plan PACKAGE_FOLDER INSTALL_FOLDER
        DWORD exitCode;
        std::vector<std::string> shown; // in the plan's JSON
        bool updates;                   // the launcher then records the package's id
    } cases[] = {
        {"the install's updatepath",
         "updatepath=" + packagePath,
         false,
         false,
         false,
         false,
         0,
         {R"("runs":true)", R"("writable":true)", R"("outcome":"completes")"},
         true},
        {"a relative updatepath",
         "updatepath=..\\" + packageName,
         false,
         false,
         false,
         false,
         0,
         {R"("updatePath":")" + Json(install.Path() + "..\\" + packageName) + "\"",
          R"("outcome":"completes")"},
         true},
        {"a typo: updatepth=",
         "updatepth=" + packagePath,
         false,
         false,
         false,
         false,
         0,
         {R"("updatePath":"")", R"("runs":false)", R"("outcome":"no update")"},
         false},
        {"the typo, the package named",
         "updatepth=" + packagePath,
         false,
         false,
         false,
         true,
         0,
         {R"("packageIsUpdatePath":false)"},
         false},
        {"a wrong path",
         "updatepath=" + packagePath + "gone",
         false,
         false,
         false,
         false,
         0,
         {R"("why":"does not run: the package has no options.ini")", R"("outcome":"no update")"},
         false},
        {"a signed package",
         "updatepath=" + packagePath + "\r\npublickey=" + publicKey,
         true,
         false,
         false,
         false,
         0,
         {R"("signatureChecked":true,"refusal":null)", R"("outcome":"completes")"},
         true},
        {"a tampered signed package",
         "updatepath=" + packagePath + "\r\npublickey=" + publicKey,
         true,
         true,
         false,
         false,
         1,
         {R"("signatureChecked":true,"refusal":")", "differs from what was signed",
          R"("outcome":"refused")"},
         false},
        {"an install folder the user cannot write",
         "updatepath=" + packagePath,
         false,
         false,
         true,
         false,
         1,
         {R"("writable":false)", R"("outcome":"not writable")"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        ASSERT_EQ(Pack("publish " + Quoted(release.Path()) + " " + Quoted(package.Path()) +
                       " --verid 2" +
                       (c.signedPackage ? " --key " + Quoted(keys / "publisher.key") : ""))
                      .exitCode,
                  0u);
        if (c.tampered) {
            ASSERT_TRUE(WriteFileText(package / "2\\a.txt", "not the published a.txt"));
        }
        for (const auto& entry : Installed())
            RemoveTree(install / entry.first);
        ASSERT_TRUE(WriteFileText(install / "a.txt", "old a.txt"));
        ASSERT_TRUE(WriteFileText(install / "options.ini",
                                  "[update]\r\n" + c.installed + "\r\nverid=1\r\n"));
        const Tree before = Installed();
        std::unique_ptr<WriteProtected> writeProtected;
        if (c.writeProtected) {
            writeProtected.reset(new WriteProtected(install.Path()));
            if (!writeProtected->Holds()) {
                GTEST_SKIP() << "the install folder could not be write-protected (root?)";
            }
        }

        const PackRun plan = Pack("plan " + (c.bothFolders ? Quoted(package.Path()) + " " : "") +
                                  Quoted(install.Path()) + " --json");
        EXPECT_EQ(plan.exitCode, c.exitCode) << plan.output;
        for (const std::string& shown : c.shown)
            EXPECT_NE(plan.output.find(shown), std::string::npos) << shown << "\n" << plan.output;
        // Wine lets the folder's owner clear its read-only attribute, which
        // the launcher does to its target, and that gives the write
        // permission back; on Windows, without write rights, it could not.
        if (c.writeProtected)
            continue;
        RunLoader("planned");
        EXPECT_EQ(InstalledVersionId(), c.updates ? "2" : "1");
        if (!c.updates) {
            EXPECT_EQ(Installed(), before);
        }
    }
}

// Launchers update from one folder while packages are published there, one
// after another, each publish made current while every launcher copies the
// package that was there as it started. Publishes overlap runs that are
// copying (some runs see the package change under them and record nothing,
// and nothing else keeps a run from being recorded), yet every run ends with
// one package whole, never a mix of two, and once publishing stops all end
// with the last one, recorded.
TEST_F(PackTool, PublishingWhileLaunchersUpdateGivesNoMix) {
    TempFolder sources("loader sources");
    const std::vector<std::string> names = {"a.bin",       "b.bin",       "c.bin",
                                            "data\\d.bin", "data\\e.bin", "data\\deep\\f.bin"};
    const char* const versions[] = {"old", "new"};
    for (const char* version : versions) {
        ASSERT_TRUE(CreateDirectoryA((sources / version).c_str(), nullptr));
        for (size_t i = 0; i < names.size(); ++i) {
            MakeTree(sources / (std::string(version) + "\\"), {names[i]});
            ASSERT_TRUE(WriteBigFile(sources / (std::string(version) + "\\" + names[i]), 4 << 20,
                                     static_cast<unsigned>(i) + (version[0] == 'n' ? 100 : 0)));
        }
    }
    const Tree trees[] = {Snapshot(sources / "old\\"), Snapshot(sources / "new\\")};
    // Publish k brings the old content when k is even, the new one when odd;
    // no version folder goes while a run may still copy from it.
    const int kPublishes = 7;
    const auto publish = [&](int k) {
        return "\"" + BuildFolder() + "loader-pack.exe\" publish " +
               Quoted(sources / versions[k % 2]) + " " + Quoted(package.Path()) + " --verid v" +
               std::to_string(k) + " --keep " + std::to_string(kPublishes + 1) + " --wait 300";
    };
    ASSERT_EQ(RunWithOutput(publish(0), elsewhere / "first publish.txt"), 0u);

    const size_t kLaunchers = 8;
    std::vector<std::unique_ptr<TempFolder>> installs;
    for (size_t i = 0; i < kLaunchers; ++i) {
        installs.emplace_back(new TempFolder("loader fleet"));
        const TempFolder& folder = *installs.back();
        ASSERT_TRUE(CopyFileA((BuildFolder() + "loader.exe").c_str(),
                              (folder / "loader.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA((BuildFolder() + "probe.exe").c_str(), (folder / "_prog.exe").c_str(),
                              FALSE));
    }
    const auto content = [&](size_t i) {
        Tree tree = Snapshot(installs[i]->Path());
        for (const char* own : {"loader.exe", "_prog.exe", "options.ini"})
            tree.erase(own);
        return tree;
    };
    const auto recordedId = [&](size_t i) {
        char id[64] = "";
        GetPrivateProfileStringA("update", "verid", "", id, sizeof(id),
                                 (*installs[i] / "options.ini").c_str());
        return std::string(id);
    };
    // Each launcher's status record, outside its install: why a run recorded nothing.
    const auto statusOf = [&](size_t i) {
        return elsewhere / ("status " + std::to_string(i) + ".ini");
    };
    // An installed id no package has: the run copies whatever is published.
    const auto startLauncher = [&](size_t i) {
        WriteFileText(*installs[i] / "options.ini", "[update]\r\nupdatepath=" + package.Path() +
                                                        "\r\nverid=0\r\nstatus=" + statusOf(i) +
                                                        "\r\n");
        return StartProgram("\"" + (*installs[i] / "loader.exe") + "\" x", elsewhere.Path());
    };
    const auto publishOutput = [&](int k) {
        return elsewhere / ("publish " + std::to_string(k) + ".txt");
    };
    // A run is short: a launcher reads the package's id, shows its box, copies
    // and reads the id again, all in about a second, and the box stands for
    // most of it. So each publish waits at the update folder's lock, which the
    // test holds until a box is seen: launchers then are in their runs, others
    // about to start theirs, as the publish copies and makes its package
    // current.
    int runs = 0;
    int changedUnderRun = 0;
    for (int k = 1; k <= kPublishes; ++k) {
        SCOPED_TRACE("publish " + std::to_string(k));
        HANDLE lock = CreateFileA((package / "loader-pack.lock").c_str(),
                                  GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        HANDLE publisher = StartWithOutput(publish(k), publishOutput(k));
        ASSERT_NE(publisher, nullptr);
        EXPECT_TRUE(AwaitThat(
            [&] {
                return ReadFileText(publishOutput(k)).find("loader-pack: waiting") !=
                           std::string::npos ||
                       WaitForSingleObject(publisher, 0) == WAIT_OBJECT_0;
            },
            120000))
            << ReadFileText(publishOutput(k));
        // Started together: each launcher reads the package's id, shows its
        // box and copies.
        std::vector<HANDLE> launchers;
        for (size_t i = 0; i < kLaunchers; ++i) {
            DeleteFileA(statusOf(i).c_str());
            launchers.push_back(startLauncher(i));
            ASSERT_NE(launchers.back(), nullptr);
        }
        // The publish goes on once a launcher is seen in its run (or all are done).
        const bool running = AwaitThat([&] {
            if (FindWindowA(nullptr, "Automated update") != nullptr)
                return true;
            for (HANDLE launcher : launchers)
                if (WaitForSingleObject(launcher, 0) == WAIT_TIMEOUT)
                    return false;
            return true;
        });
        EXPECT_TRUE(running) << "no launcher was seen in its run";
        CloseHandle(lock);
        for (size_t i = 0; i < kLaunchers; ++i) {
            EXPECT_EQ(FinishProcess(launchers[i], 120000), 0u);
            ++runs;
            const Tree now = content(i);
            EXPECT_TRUE(now == trees[0] || now == trees[1]) << "launcher " << i << " holds a mix";
            if (recordedId(i) != "0")
                continue;
            // Only the package changing under it may keep a run from being recorded.
            const std::string reason = ReadRecord(statusOf(i))["reason"];
            if (reason.rfind("the package changed during the run", 0) == 0)
                ++changedUnderRun;
            else
                ADD_FAILURE() << "launcher " << i << " recorded nothing: " << reason;
        }
        EXPECT_EQ(FinishProcess(publisher, 120000), 0u) << ReadFileText(publishOutput(k));
    }
    EXPECT_GT(changedUnderRun, 0) << "no publish fell inside a run in " << runs
                                  << " runs: the overlap was not shown";
    std::printf("%d runs during %d publishes, %d saw the package change under them\n", runs,
                kPublishes, changedUnderRun);

    const std::string lastId = "v" + std::to_string(kPublishes);
    for (size_t i = 0; i < kLaunchers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FinishProcess(startLauncher(i), 120000), 0u);
        EXPECT_TRUE(content(i) == trees[kPublishes % 2]);
        EXPECT_EQ(recordedId(i), lastId);
    }
}

// Links made for a test, removed by the Unix rm when it ends: Wine's
// RemoveDirectory leaves them, and the temporary folders with them.
struct UnixLinks {
    ~UnixLinks() {
        for (const std::string& link : made)
            RemoveUnixLink(link);
    }
    bool Make(const std::string& link, const std::string& target) {
        if (!MakeUnixLink(link, target))
            return false;
        made.push_back(link);
        return true;
    }
    std::vector<std::string> made;
};

// Whoever can write the history cannot make publish remove anything but
// version folders it made: lines that are no version id are dropped, a link
// in a version folder's place is none publish made and is left alone, and a
// link inside one goes as a link, never followed.
TEST_F(PackTool, PublishRemovesOnlyVersionFoldersAndFollowsNoLink) {
    TempFolder share("loader share");
    TempFolder outside("loader outside");
    TempFolder source("loader release");
    const std::string update = share / "myapp\\";
    MakeTree(share.Path(), {"myapp\\", "otherapp\\app.exe", "target\\keep.txt"});
    MakeTree(outside.Path(), {"data\\keep.txt"});
    MakeTree(source.Path(), {"a.txt"});
    const auto publish = [&](const char* id) {
        return Pack("publish " + Quoted(source.Path()) + " " + Quoted(update) + " --verid " + id +
                    " --keep 1 --json");
    };
    ASSERT_EQ(publish("1").exitCode, 0u);
    UnixLinks links;
    if (!links.Make(update + "linked", share / "target") ||
        !links.Make(update + "1\\inner", outside / "data"))
        GTEST_SKIP() << "no Unix links here (not running under Wine?)";
    ASSERT_TRUE(WriteFileText(update + "loader-pack.history",
                              "..\\otherapp\r\n" + outside / "data" + "\r\n" + share.Path() +
                                  "otherapp\r\nlinked\r\n1\r\n..\r\nC:\\\r\n"));
    const Tree others[] = {Snapshot(share / "otherapp\\"), Snapshot(share / "target\\"),
                           Snapshot(outside.Path())};

    const PackRun run = publish("2");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(Snapshot(share / "otherapp\\"), others[0]);
    EXPECT_EQ(Snapshot(share / "target\\"), others[1]);
    EXPECT_EQ(Snapshot(outside.Path()), others[2]);
    EXPECT_FALSE(FileExists(update + "1\\a.txt"));
    EXPECT_NE(GetFileAttributesA((update + "linked").c_str()), INVALID_FILE_ATTRIBUTES);
    // Windows removes a link as a link; Wine's RemoveDirectory leaves it, and
    // with it the folder that holds one. A version folder that is still there
    // is said so and stays in the history, for a later publish to remove.
    const bool gone = GetFileAttributesA((update + "1").c_str()) == INVALID_FILE_ATTRIBUTES;
    if (!gone) {
        EXPECT_NE(run.output.find("removing version folder " + Json(update + "1") + " failed: "),
                  std::string::npos)
            << run.output;
    }
    EXPECT_NE(run.output.find(std::string("\"kept\":[") + (gone ? "" : "\"1\",") +
                              "\"2\"],\"removed\":[" + (gone ? "\"1\"" : "") +
                              "],\"leftAlone\":[\"linked\"]"),
              std::string::npos)
        << run.output;
    // The history lost its sequence line to the hand that wrote it: the
    // publish takes 1 again.
    EXPECT_EQ(ReadFileText(update + "loader-pack.history"),
              (gone ? "" : "1\r\n") + std::string("2\r\nsequence=1\r\n"));
}

// publish removes an old version folder only when it made it: an unsigned
// one by the mark it left in it, a signed one by its kept signature, which
// must name it and verify with the key given. Any other folder the history
// names is left alone and said so, the history no longer names it, and the
// publish ends as it would have (exit code 0). Each case prepares version
// folder 1 (or the folder named), then publishes 2 with --keep 1.
TEST_F(PackTool, PublishRemovesOnlyWhatItPublished) {
    TempFolder keys("loader keys");
    TempFolder source("loader release");
    MakeTree(source.Path(), {"a.txt", "help\\b.txt"});
    for (const char* name : {"publisher", "intruder"})
        ASSERT_EQ(Pack("keygen " + Quoted(keys / (std::string(name) + ".key"))).exitCode, 0u);
    const auto publish = [&](const char* id, const char* key, const std::string& more = "") {
        return Pack(
            "publish " + Quoted(source.Path()) + " " + Quoted(package.Path()) + " --verid " + id +
            (key ? " --key " + Quoted(keys / (std::string(key) + ".key")) : "") + " " + more);
    };
    const auto published = [&](const char* key) {
        return [=] { ASSERT_EQ(publish("1", key, "--keep 5").exitCode, 0u); };
    };
    const std::string mark = package / "1\\~ldr.published";
    const std::string kept = package / "loader-pack.signed\\1.sig";
    const struct {
        const char* name;
        std::function<void()> prepare;
        const char* key; // of the publish of 2
        bool removed;
        const char* folder = "1";
    } cases[] = {
        {"a folder publish never made, named by the history",
         [&] {
             MakeTree(package.Path(), {"publisher-tools\\tool.exe"});
             ASSERT_TRUE(WriteFileText(package / "loader-pack.history", "publisher-tools\r\n"));
         },
         nullptr, false, "publisher-tools"},
        {"the same, by a signed publish",
         [&] {
             MakeTree(package.Path(), {"publisher-tools\\tool.exe"});
             ASSERT_TRUE(WriteFileText(package / "loader-pack.history", "publisher-tools\r\n"));
         },
         "publisher", false, "publisher-tools"},
        {"published unsigned: its mark", published(nullptr), nullptr, true},
        {"published unsigned, then a signed publish", published(nullptr), "publisher", true},
        {"published unsigned before the mark",
         [&] {
             published(nullptr)();
             ASSERT_TRUE(DeleteFileA(mark.c_str()));
         },
         nullptr, false},
        {"a mark for another id",
         [&] {
             published(nullptr)();
             ASSERT_TRUE(SetFileAttributesA(mark.c_str(), FILE_ATTRIBUTE_NORMAL));
             ASSERT_TRUE(WriteFileText(mark, "published 9\r\n"));
         },
         nullptr, false},
        {"published signed: its kept signature", published("publisher"), "publisher", true},
        {"published signed, no key given", published("publisher"), nullptr, false},
        {"published signed with another key", published("intruder"), "publisher", false},
        {"published signed, its kept signature changed",
         [&] {
             published("publisher")();
             std::string text = ReadFileText(kept);
             text.replace(text.find("a.txt"), 5, "A.txt");
             ASSERT_TRUE(WriteFileText(kept, text));
         },
         "publisher", false},
        {"published signed, its kept signature gone",
         [&] {
             published("publisher")();
             ASSERT_TRUE(DeleteFileA(kept.c_str()));
         },
         "publisher", false},
        {"published signed, a kept signature of another id in its place",
         [&] {
             published("publisher")();
             PackageManifest manifest;
             manifest.versionId = "9";
             manifest.files = "9\\*";
             manifest.sequence = 1;
             WriteSignatureFile(keys / "publisher.key", manifest);
             ASSERT_TRUE(MoveFileExA((package / "package.sig").c_str(), kept.c_str(),
                                     MOVEFILE_REPLACE_EXISTING));
         },
         "publisher", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        c.prepare();
        const std::string folder = package / c.folder;
        const Tree before = Snapshot(folder + "\\");
        const PackRun run = publish("2", c.key, "--keep 1");
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_EQ(GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES, c.removed);
        for (const std::string& line : SplitLines(ReadFileText(package / "loader-pack.history")))
            EXPECT_NE(line, c.folder);
        if (c.removed) {
            EXPECT_NE(run.output.find(std::string("version folder removed: ") + c.folder + "\r\n"),
                      std::string::npos)
                << run.output;
            EXPECT_FALSE(FileExists(kept));
        } else {
            EXPECT_EQ(Snapshot(folder + "\\"), before);
            EXPECT_NE(run.output.find(std::string("left alone: ") + c.folder +
                                      " (publish did not make it)\r\n"),
                      std::string::npos)
                << run.output;
        }
    }
}

// Names beginning with "~ldr." are the launcher's own: publish marks each
// unsigned version folder it makes with one, hidden, which no launcher
// delivers and nothing of loader-pack counts as the package's (lint, plan,
// verify); a release that holds such a name is refused, as no launcher would
// deliver it.
TEST_F(PackTool, PublishsMarkIsNoFileOfThePackage) {
    TempFolder source("loader release");
    MakeTree(source.Path(), {"a.txt", "help\\b.txt"});
    const auto publish = [&](const char* id) {
        return Pack("publish " + Quoted(source.Path()) + " " + Quoted(package.Path()) +
                    " --verid " + id);
    };
    const PackRun run = publish("2");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFileText(package / "2\\~ldr.published"), "published 2\r\n");
    EXPECT_NE(GetFileAttributesA((package / "2\\~ldr.published").c_str()) & FILE_ATTRIBUTE_HIDDEN,
              0u);

    WriteInstalledSettings(package.Path(), "1");
    const PackRun plan = Pack("plan " + Quoted(install.Path()));
    EXPECT_EQ(plan.exitCode, 0u) << plan.output;
    EXPECT_NE(plan.output.find("  skipped     ~ldr.published: a name of the launcher's own\r\n"),
              std::string::npos)
        << plan.output;
    RunLoader("marked");
    EXPECT_EQ(InstalledVersionId(), "2");
    EXPECT_EQ(ReadFileText(install / "help\\b.txt"), "help\\b.txt");
    EXPECT_FALSE(FileExists(install / "~ldr.published"));
    const PackRun verify = Pack("verify " + Quoted(package.Path()) + " " + Quoted(install.Path()));
    EXPECT_EQ(verify.exitCode, 0u) << verify.output;
    EXPECT_NE(verify.output.find("files:     2 delivered, 2 equal, 0 differ"), std::string::npos)
        << verify.output;
    // Published again as it is: the mark is no difference from the release.
    EXPECT_EQ(publish("2").exitCode, 0u);

    MakeTree(source.Path(), {"~ldr.stage\\files\\a.txt", "help\\~LDR.x.dll"});
    const Tree share = Snapshot(package.Path());
    const PackRun refused = publish("3");
    EXPECT_EQ(refused.exitCode, 1u) << refused.output;
    for (const char* shown :
         {"holds names that launchers keep for their own (beginning with ~ldr.): no launcher "
          "would deliver them; nothing was published",
          "\n  own name   help\\~LDR.x.dll", "\n  own name   ~ldr.stage\\"})
        EXPECT_NE(refused.output.find(shown), std::string::npos) << shown << "\n" << refused.output;
    EXPECT_EQ(Snapshot(package.Path()), share);
}

// verify tells a complete install from a partial or a tampered one, one not
// updated yet from one partly updated, and says whether the package's id was
// recorded over one that is not complete. A settings file the package ships
// is compared by its keys, as the launcher records its own id in it. Folders
// that are not what their place on the command line needs are bad usage.
TEST_F(PackTool, VerifyTellsWhatTheInstallHolds) {
    const std::string packageFolder = Quoted(package.Path());
    const std::string installFolder = Quoted(install.Path());
    const auto setting = [&](const char* key, const char* value) {
        return [=] {
            ASSERT_TRUE(WritePrivateProfileStringA("update", key, value,
                                                   (install / "options.ini").c_str()));
        };
    };
    const struct {
        const char* name;
        bool shipsSettings;           // the package lists options.ini
        bool updated;                 // the launcher ran before verify
        std::function<void()> change; // then this happened to the install
        std::string arguments;
        DWORD exitCode;
        std::vector<std::string> shown;
    } cases[] = {
        {"no such package folder",
         false,
         true,
         nullptr,
         Quoted(package / "gone") + " " + installFolder,
         2,
         {"PACKAGE_FOLDER " + package.Path() + "gone\\"}},
        {"the two folders swapped",
         false,
         true,
         nullptr,
         installFolder + " " + packageFolder,
         2,
         {"PACKAGE_FOLDER " + install.Path() + ": its options.ini is not a package's"}},
        {"no such install folder",
         false,
         true,
         nullptr,
         packageFolder + " " + Quoted(install / "gone"),
         2,
         {"INSTALL_FOLDER " + install.Path() + "gone\\"}},
        {"before a first update",
         false,
         false,
         nullptr,
         packageFolder + " " + installFolder,
         1,
         {"files:     3 delivered, 0 equal, 3 differ", "the install is not updated yet"}},
        {"complete",
         false,
         true,
         nullptr,
         packageFolder + " " + installFolder + " --json",
         0,
         {R"("complete":true,"recorded":true,"recordedOverPartial":false)"}},
        {"a file missing",
         false,
         true,
         [&] { ASSERT_TRUE(DeleteFileA((install / "b.txt").c_str())); },
         packageFolder + " " + installFolder + " --json",
         1,
         {R"({"path":"b.txt","what":"missing"})",
          R"("complete":false,"recorded":true,"recordedOverPartial":true)"}},
        // The same size, one byte changed.
        {"a file changed",
         false,
         true,
         [&] { ASSERT_TRUE(WriteFileText(install / "help\\index.txt", "help\\indeX.txt")); },
         packageFolder + " " + installFolder + " --json",
         1,
         {R"({"path":"help\\index.txt","what":"differs"})"}},
        {"the package ships options.ini",
         true,
         true,
         nullptr,
         packageFolder + " " + installFolder + " --json",
         0,
         {R"("complete":true,"recorded":true)"}},
        {"the shipped options.ini, a setting changed",
         true,
         true,
         setting("dirs", "other"),
         packageFolder + " " + installFolder + " --json",
         1,
         {R"({"path":"options.ini","what":"its dirs differs from the package's"})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : Installed())
            RemoveTree(install / entry.first);
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
        MakeTree(package.Path(), {"a.txt", "b.txt", "help\\index.txt"});
        WritePackageSettings(std::string("verid=2\r\nfiles=*.txt") +
                             (c.shipsSettings ? ";options.ini" : "") + "\r\ndirs=help");
        WriteInstalledSettings(package.Path(), nullptr);
        if (c.updated) {
            RunLoader("verify");
            ASSERT_EQ(InstalledVersionId(), "2");
        }
        if (c.change)
            c.change();

        const PackRun run = Pack("verify " + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& shown : c.shown)
            EXPECT_NE(run.output.find(shown), std::string::npos) << shown << "\n" << run.output;
    }
}

// File names are in the system's code page inside loader-pack; its JSON
// carries them in UTF-8.
TEST_F(PackTool, JsonCarriesNamesInUtf8) {
    const wchar_t wide[] = L"caf\u00e9.txt";
    char name[32] = "";
    BOOL lost = FALSE;
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, name, sizeof(name), nullptr,
                            &lost) == 0 ||
        lost)
        GTEST_SKIP() << "the system's code page has no e with an acute accent";
    MakeTree(package.Path(), {name});
    WritePackageSettings("verid=2\r\nfiles=*.txt\r\ndirs=");
    WriteInstalledSettings(package.Path(), "1");
    const std::string utf8 = "caf\xC3\xA9.txt";

    const PackRun plan =
        Pack("plan " + Quoted(package.Path()) + " " + Quoted(install.Path()) + " --json");
    EXPECT_EQ(plan.exitCode, 0u) << plan.output;
    EXPECT_NE(plan.output.find(R"({"step":"new","path":")" + utf8 + R"(","source":")"),
              std::string::npos)
        << plan.output;
    RunLoader("utf8");
    const PackRun verify =
        Pack("verify " + Quoted(package.Path()) + " " + Quoted(install.Path()) + " --json");
    EXPECT_EQ(verify.exitCode, 0u) << verify.output;
    ASSERT_TRUE(DeleteFileA((install / name).c_str()));
    const PackRun missing =
        Pack("verify " + Quoted(package.Path()) + " " + Quoted(install.Path()) + " --json");
    EXPECT_NE(missing.output.find(R"({"path":")" + utf8 + R"(","what":"missing"})"),
              std::string::npos)
        << missing.output;
}

// Bad usage ends with 2 and names what was wrong and where the help is (the
// whole usage only when nothing was given); asking for help shows it and
// ends with 0.
TEST_F(PackTool, BadUsageEndsWithTwo) {
    const struct {
        const char* arguments;
        const char* shown; // in the output
    } bad[] = {
        {"", "Usage: loader-pack [OPTIONS] COMMAND"},
        {"nothing", "no command nothing"},
        {"lint", "loader-pack lint: PACKAGE_FOLDER is required; see: loader-pack lint --help"},
        {"plan", "INSTALL_FOLDER is required; see: loader-pack plan --help"},
        {"plan a b c", "c; see: loader-pack plan --help"},
        {"plan a --computer \"\"",
         "--computer: a computer name is needed; see: loader-pack plan --help"},
        {"plan a --ring", "--ring: 1 required RING missing; see: loader-pack plan --help"},
        {"lint a --unknown", "--unknown; see: loader-pack lint --help"},
        {"lint a --install-folder",
         "--install-folder: 1 required PATH missing; see: loader-pack lint --help"},
        {"publish a b --keep 0", "--keep: a count of 1 or more is needed, not 0; see: loader-pack "
                                 "publish --help"},
        {"publish a b --keep two", "--keep: a count of 1 or more is needed, not two; see: "
                                   "loader-pack publish --help"},
        {"publish a b --verid", "--verid: 1 required ID missing; see: loader-pack publish --help"},
        {"publish a b --wait -1", "--wait: a number of seconds from 0 to 86400 is needed, not -1; "
                                  "see: loader-pack publish --help"},
        {"keygen", "KEYFILE is required; see: loader-pack keygen --help"},
        {"help nothing", "no command nothing"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.arguments);
        const PackRun run = Pack(c.arguments);
        EXPECT_EQ(run.exitCode, 2u) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
        // Given arguments, one line names what was wrong, not the whole usage.
        if (*c.arguments != '\0') {
            EXPECT_EQ(run.output.find("Usage:"), std::string::npos) << run.output;
            EXPECT_EQ(SplitLines(run.output).size(), 1u) << run.output;
        }
    }
    const struct {
        const char* arguments;
        const char* shown;
    } help[] = {
        {"--help", "Usage: loader-pack [OPTIONS] COMMAND"},
        {"help", "Usage: loader-pack [OPTIONS] COMMAND"},
        {"plan --help", "Usage: loader-pack plan"},
        {"publish a --help", "Usage: loader-pack publish"},
        {"help verify", "Usage: loader-pack verify"},
        {"keygen -h", "Usage: loader-pack keygen"},
    };
    for (const auto& c : help) {
        SCOPED_TRACE(c.arguments);
        const PackRun run = Pack(c.arguments);
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    }

    // A count is decimal: 08 is eight, not a bad octal number.
    TempFolder source("loader count source");
    MakeTree(source.Path(), {"a.txt"});
    EXPECT_EQ(Pack("publish " + Quoted(source.Path()) + " " + Quoted(package.Path()) +
                   " --keep 08 --json")
                  .exitCode,
              0u);
}

} // namespace
