// The status record each install keeps for the publisher: what it says after
// each kind of start, that it is written only when something changed, and
// that a status file that cannot be written changes nothing else. Then the
// records read back by loader-pack status as the hostile input they are:
// whoever can write the status share writes them.
#include "tests/wine/FleetRecords.h"
#include "tests/wine/PackFixture.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <utility>
#include <vector>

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

// A PC away from the status folder keeps its record in the install, counting
// on as the status folder's would; the first start that reaches the folder
// writes it there, with nothing lost, and keeps no copy.
TEST_F(FleetStatus, ARecordOutOfReachWaitsInTheInstallAndArrivesLater) {
    MakeTree(package.Path(), {"a.txt", "held.txt"});
    WritePackageSettings("verid=2\r\nfiles=a.txt;held.txt\r\ndirs=");
    WriteInstalledSettings(package.Path(), "1");
    const std::string away = records / "away\\";
    ASSERT_TRUE(WritePrivateProfileStringA("update", "status",
                                           (away + "%COMPUTERNAME%.ini").c_str(),
                                           (install / "options.ini").c_str()));
    const std::string shared = away + RecordPath().substr(records.Path().size());
    const std::string kept = install / "~ldr.status";
    ASSERT_TRUE(WriteFileText(install / "held.txt", "old"));
    HANDLE holder = CreateFileA((install / "held.txt").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    for (const char* failures : {"1", "2"}) {
        EXPECT_EQ(RunLoader("away"), 0u);
        EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " away");
        std::map<std::string, std::string> status = ReadRecord(kept);
        EXPECT_EQ(status["outcome"], "pending");
        EXPECT_EQ(status["failures"], failures);
    }
    ASSERT_TRUE(CreateDirectoryA(away.c_str(), nullptr));
    RunLoader("back");
    std::map<std::string, std::string> status = ReadRecord(shared);
    EXPECT_EQ(status["outcome"], "pending");
    EXPECT_EQ(status["failures"], "3");
    EXPECT_EQ(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);

    CloseHandle(holder);
    RunLoader("updated");
    status = ReadRecord(shared);
    EXPECT_EQ(status["outcome"], "updated");
    EXPECT_EQ(status["installed"], "2");
    EXPECT_EQ(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(InstalledVersionId(), "2");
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

// loader-pack status over records laid by hand, and over a signed package
// whose settings someone changed on the share.
class FleetStatusRead : public PackFixture {
protected:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // A whole record of a PC that is current on 2.0, with fields changed.
    static std::string RecordWith(const Fields& changes) {
        Fields fields = {
            {"computer", "PC-01"},
            {"user", "alice"},
            {"launcher", "C:\\Program Files\\MyApp\\MyApp.exe"},
            {"launcher_version", "1.4.0.0"},
            {"windows", "10.0.19045"},
            {"installed", "2.0"},
            {"package", "2.0"},
            {"updatepath", "\\\\server\\updates\\"},
            {"ring", ""},
            {"outcome", "current"},
            {"reason", ""},
            {"failures", "0"},
            {"last_start", DaysAgo(0)},
            {"last_change", DaysAgo(0)},
            {"free_mb", "5120"},
        };
        for (const auto& change : changes)
            for (auto& field : fields)
                if (field.first == change.first)
                    field.second = change.second;
        std::string text = "[status]\r\n";
        for (const auto& field : fields)
            text += field.first + "=" + field.second + "\r\n";
        return text;
    }

    void Lay(const std::vector<std::pair<std::string, std::string>>& files) const {
        for (const auto& file : files)
            ASSERT_TRUE(WriteFileText(records / file.first, file.second)) << file.first;
    }
    void ClearRecords() const {
        RemoveTree(records.Path());
        CreateDirectoryA(records.Path().c_str(), nullptr);
    }

    std::string StatusCommand(const std::string& more = "") const {
        return "status " + Quoted(records.Path()) + more;
    }
    nlohmann::json StatusJson(const std::string& more = "") const {
        const PackRun run = Pack(StatusCommand(more + " --json"));
        const nlohmann::json json = nlohmann::json::parse(run.output, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << run.output;
        return json;
    }

    static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }

    static std::vector<std::string> Computers(const nlohmann::json& pcs) {
        std::vector<std::string> names;
        for (const auto& pc : pcs)
            names.push_back(pc["computer"].get<std::string>());
        return names;
    }

    // Text as printed, with the line ends the C runtime adds made plain
    // again: any carriage return left came from somewhere else.
    static std::string Lines(std::string text) {
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
            text.erase(at, 1);
        return text;
    }

    // The first control byte of text other than a line feed (0x7F too when
    // asked), as "0x1b at 12", or empty.
    static std::string ControlByte(const std::string& text, bool deleteToo) {
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char ch = static_cast<unsigned char>(text[i]);
            if ((ch < 0x20 && ch != '\n') || (deleteToo && ch == 0x7F)) {
                char where[40];
                std::snprintf(where, sizeof(where), "0x%02x at %zu", ch, i);
                return where;
            }
        }
        return std::string();
    }

    TempFolder records{"loader status read"};
};

// Escape sequences, carriage returns, bells and the other control bytes, in
// each field of a record: the text prints none of them (each becomes '?'),
// the JSON carries the value whole and escaped, and the page has none.
TEST_F(FleetStatusRead, NoControlByteOfARecordReachesTheText) {
    const std::string hostile = "A\x1b"
                                "[2J\x1b"
                                "]0;owned\x07"
                                "B\r"
                                "C\x08"
                                "D\x7f"
                                "E\x01\x1f\x09"
                                "F";
    const std::string shown = "A?[2J?]0;owned?B?C?D?E???F";
    const struct {
        const char* field;
        Fields more; // what makes the field show in the text
        bool inText;
    } cases[] = {
        {"computer", {{"outcome", "pending"}}, true}, // listed among the failing
        {"installed", {}, true},
        // The current id, without --package: the latest start's.
        {"package", {{"installed", "1.0"}, {"last_start", StartFromNow(-10)}}, true},
        {"reason", {{"outcome", "pending"}}, true},
        {"ring", {{"outcome", "waiting"}, {"installed", "1.0"}}, true},
        {"user", {}, false},
        {"launcher", {}, false},
        {"launcher_version", {}, false},
        {"windows", {}, false},
        {"updatepath", {}, false},
        {"last_change", {}, false},
    };
    const std::string page = elsewhere / "fleet.html";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ClearRecords();
        Fields fields = c.more;
        fields.push_back({c.field, hostile});
        Lay({{"PC-01.ini", RecordWith(fields)},
             {"PC-02.ini", RecordWith({{"computer", "PC-02"}})}});

        const PackRun text = Pack(StatusCommand(" --html " + Quoted(page)));
        const std::string lines = Lines(text.output);
        EXPECT_EQ(ControlByte(lines, true), "") << lines;
        EXPECT_NE(lines.find("result: "), std::string::npos) << lines;
        if (c.inText) {
            EXPECT_NE(lines.find(shown), std::string::npos) << lines;
        }

        const PackRun json = Pack(StatusCommand(" --json"));
        // JSON escapes what is below 0x20 and may carry 0x7F as it is.
        EXPECT_EQ(ControlByte(Lines(json.output), false), "") << json.output;
        const nlohmann::json fleet = nlohmann::json::parse(json.output, nullptr, false);
        ASSERT_FALSE(fleet.is_discarded()) << json.output;
        const std::string key = c.field == std::string("launcher_version") ? "launcherVersion"
                                : c.field == std::string("updatepath")     ? "updatePath"
                                : c.field == std::string("last_change")    ? "lastChange"
                                                                           : c.field;
        ASSERT_EQ(fleet["records"].size(), 2u) << json.output;
        // "A..." and "PC-01" both come before "PC-02".
        const nlohmann::json& pc = fleet["records"][0];
        EXPECT_EQ(pc[key], hostile) << json.output;

        // The page shows each byte below 0x20 as a blank.
        EXPECT_EQ(ControlByte(ReadFileText(page), false), "");
    }
}

// A record whose last start lies more than a day ahead of this clock is
// listed as suspect and never chooses the current package; one less than a
// day ahead (a clock a little off) is believed.
TEST_F(FleetStatusRead, AStartAheadOfTheClockIsSuspectAndChoosesNothing) {
    const long long hour = 60 * 60;
    const struct {
        const char* name;
        long long ahead;
        const char* current;
        std::vector<std::string> suspect;
    } cases[] = {
        {"three days ahead", 72 * hour, "2.0", {"PC-AHEAD"}},
        {"a day and a minute ahead", 24 * hour + 60, "2.0", {"PC-AHEAD"}},
        {"23 hours ahead", 23 * hour, "9.9", {}},
    };
    const std::string page = elsewhere / "fleet.html";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecords();
        Lay({
            {"PC-01.ini", RecordWith({{"last_start", StartFromNow(-hour)}})},
            {"PC-02.ini", RecordWith({{"computer", "PC-02"},
                                      {"installed", "1.0"},
                                      {"package", "1.0"},
                                      {"last_start", DaysAgo(2)}})},
            {"PC-AHEAD.ini", RecordWith({{"computer", "PC-AHEAD"},
                                         {"installed", "9.9"},
                                         {"package", "9.9"},
                                         {"last_start", StartFromNow(c.ahead)}})},
        });
        const nlohmann::json fleet = StatusJson(" --html " + Quoted(page));
        EXPECT_EQ(fleet["package"], c.current);
        EXPECT_EQ(fleet["packageFrom"], "records");
        EXPECT_EQ(Computers(fleet["suspect"]), c.suspect);
        EXPECT_EQ(fleet["records"][2]["suspect"], !c.suspect.empty());
        EXPECT_EQ(fleet["pcs"], 3);

        const PackRun text = Pack(StatusCommand());
        EXPECT_EQ(text.exitCode, 0u) << text.output;
        const std::string lines = Lines(text.output);
        EXPECT_NE(
            lines.find(std::string("package: ") + c.current + "   (seen by the latest start, "),
            std::string::npos)
            << lines;
        const std::string section = "\nsuspect, last start more than a day ahead of this clock: " +
                                    std::to_string(c.suspect.size()) + "\n";
        EXPECT_NE(lines.find(section + (c.suspect.empty() ? "\nunreadable" : "  PC-AHEAD ")),
                  std::string::npos)
            << lines;
        const std::string html = ReadFileText(page);
        const size_t suspect = html.find("<section id=\"suspect\">");
        ASSERT_NE(suspect, std::string::npos);
        EXPECT_EQ(html.find("<td title=\"PC-AHEAD.ini\">", suspect) <
                      html.find("</section>", suspect),
                  !c.suspect.empty());
    }
}

// A record is read up to 16 KiB: one byte more and it is no record, whatever
// it holds. Nor is a file that never ends or is no file on a disk (made here
// as Unix makes them, as a share's server might show them): the run ends.
TEST_F(FleetStatusRead, ARecordIsReadUpTo16KiBOfAFile) {
    const std::string path = records / "PC-BIG.ini";
    const auto padded = [](size_t size) {
        // Padded by a key no reader knows, before the record's own lines.
        const std::string whole = RecordWith({{"computer", "PC-BIG"}});
        const std::string section = "[status]\r\n";
        const std::string line = "padding=\r\n";
        return section + "padding=" + std::string(size - whole.size() - line.size(), 'x') + "\r\n" +
               whole.substr(section.size());
    };
    // As a folder listing shows it: Wine tells no attributes of a link to a device.
    const auto exists = [path] {
        WIN32_FIND_DATAA found;
        const HANDLE find = FindFirstFileA(path.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return false;
        FindClose(find);
        return true;
    };
    const struct {
        const char* name;
        std::function<bool()> make;
        const char* why; // null: read
    } cases[] = {
        {"exactly 16 KiB",
         [&] {
             return padded(16 * 1024).size() == 16 * 1024 && WriteFileText(path, padded(16 * 1024));
         },
         nullptr},
        {"16 KiB and a byte",
         [&] {
             return padded(16 * 1024 + 1).size() == 16 * 1024 + 1 &&
                    WriteFileText(path, padded(16 * 1024 + 1));
         },
         "larger than 16 KiB: not a status record"},
        {"a link to a device without end",
         [&] { return RunUnix("/bin/ln -s", "Z:\\dev\\zero", path, exists); }, ""},
        {"a pipe no one writes", [&] { return RunUnix("/usr/bin/mkfifo", path, "", exists); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecords();
        ASSERT_TRUE(c.make());
        const nlohmann::json fleet = StatusJson();
        EXPECT_EQ(Computers(fleet["records"]), c.why == nullptr ? std::vector<std::string>{"PC-BIG"}
                                                                : std::vector<std::string>{});
        ASSERT_EQ(fleet["unreadable"].size(), c.why == nullptr ? 0u : 1u);
        if (c.why != nullptr && *c.why != '\0') {
            EXPECT_EQ(fleet["unreadable"][0]["why"], c.why);
        }
    }
    RunUnix("/bin/rm -f", path, "", [&] { return !exists(); });
}

// A signed package whose options.ini someone changed on the share is refused
// by every launcher with the key, so status says so and fails, and draws no
// admission from the changed settings; the same package untouched is healthy.
TEST_F(FleetStatusRead, ASignedPackageWhoseSettingsDifferIsRefused) {
    TempFolder release("loader release");
    MakeTree(release.Path(), {"app.dll", "help\\index.txt"});
    const std::string key = elsewhere / "publisher.key";
    ASSERT_EQ(Pack("keygen " + Quoted(key)).exitCode, 0u);
    const PackRun published = Pack("publish " + Quoted(release.Path()) + " " +
                                   Quoted(package.Path()) + " --verid 2.0 --key " + Quoted(key));
    ASSERT_EQ(published.exitCode, 0u) << published.output;
    const std::string settings = ReadFileText(package / "options.ini");
    const std::string signature = ReadFileText(package / "package.sig");
    ASSERT_NE(settings.find("files=2.0\\*\r\n"), std::string::npos) << settings;
    Lay({{"PC-01.ini", RecordWith({})},
         {"PC-02.ini", RecordWith({{"computer", "PC-02"}, {"installed", "1.0"}})}});

    const struct {
        const char* name;
        std::string settings;
        std::string signature;
        std::string refusal;
    } cases[] = {
        {"untouched", settings, signature, ""},
        {"rollout=0 appended", settings + "rollout=0\r\n", signature,
         "the package's rollout differs from the signed one"},
        {"rings appended", settings + "rings=nobody\r\n", signature,
         "the package's rings differ from the signed ones"},
        {"a files entry added", Replaced(settings, "files=2.0\\*", "files=2.0\\*;extra.txt"),
         signature, "the package's lists differ from the signed ones"},
        {"skipunchanged appended", settings + "skipunchanged=1\r\n", signature,
         "the package's skipunchanged differs from the signed one"},
        {"a damaged signature file", settings, "not a signature\r\n",
         package / "package.sig is no signature file"},
    };
    const std::string page = elsewhere / "fleet.html";
    const std::string common = " --package " + Quoted(package.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileText(package / "options.ini", c.settings));
        ASSERT_TRUE(WriteFileText(package / "package.sig", c.signature));
        const bool refused = !c.refusal.empty();

        const PackRun text = Pack(StatusCommand(common + " --html " + Quoted(page)));
        EXPECT_EQ(text.exitCode, refused ? 1u : 0u) << text.output;
        const std::string lines = Lines(text.output);
        const std::string head = "package: 2.0   (the package in " + package.Path() + ")";
        EXPECT_NE(lines.find(head +
                             (refused ? "   refused by every signed install: " + c.refusal
                                      : std::string()) +
                             "\n"),
                  std::string::npos)
            << lines;
        EXPECT_NE(lines.find(refused
                                 ? "admission: 0 admitted, 1 updated, 0 waiting   (none: "
                                   "every signed install refuses the package)\n"
                                 : "admission: 2 admitted, 1 updated, 0 waiting   (every PC)\n"),
                  std::string::npos)
            << lines;
        EXPECT_NE(lines.find("\nbehind 2.0: 1\n  PC-02 "), std::string::npos) << lines;

        const nlohmann::json fleet = StatusJson(common);
        EXPECT_EQ(fleet["refused"], refused ? nlohmann::json(c.refusal) : nlohmann::json());
        EXPECT_EQ(fleet["admission"]["admitted"], refused ? 0 : 2);
        EXPECT_EQ(fleet["waiting"].size(), 0u);
        EXPECT_EQ(Computers(fleet["behind"]), std::vector<std::string>{"PC-02"});
        EXPECT_EQ(fleet["failingPcs"], 0);

        const std::string html = ReadFileText(page);
        EXPECT_EQ(html.find("<p id=\"refused\" class=\"refused\">") != std::string::npos, refused);
    }
}

// A PC whose program a required package keeps from starting heads the
// failing PCs and those behind, in the text, the JSON and the page.
TEST_F(FleetStatusRead, BlockedPCsComeFirst) {
    Lay({{"a.ini", Record("PC-A", "1.0", "pending", "C:\\App\\a.dll: in use", DaysAgo(0), 2)},
         {"b.ini", Record("PC-B", "1.0", "unreachable", "no update source answered")},
         {"c.ini", Record("PC-C", "2.0", "current")},
         {"z.ini", Record("PC-Z", "1.0", "blocked", "C:\\App\\b.dll: in use", DaysAgo(0), 3)}});
    const std::string page = elsewhere / "fleet.html";
    const PackRun text = Pack(StatusCommand(" --html " + Quoted(page)));
    const std::string lines = Lines(text.output);
    EXPECT_NE(lines.find("\nbehind 2.0: 3\n  PC-Z "), std::string::npos) << lines;
    EXPECT_NE(lines.find("\nfailing: 3\n  blocked (1): C:\\App\\b.dll: in use\n"
                         "    PC-Z             installed 1.0          last start "),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find(", 3 failed runs\n  pending (1)"), std::string::npos) << lines;

    const nlohmann::json fleet = StatusJson();
    EXPECT_EQ(Computers(fleet["behind"]), (std::vector<std::string>{"PC-Z", "PC-A", "PC-B"}));
    ASSERT_EQ(fleet["failing"].size(), 3u);
    EXPECT_EQ(fleet["failing"][0]["outcome"], "blocked");
    EXPECT_EQ(fleet["failing"][1]["outcome"], "pending");

    const std::string html = ReadFileText(page);
    const size_t failing = html.find("<section id=\"failing\">");
    ASSERT_NE(failing, std::string::npos);
    EXPECT_LT(html.find("<span class=\"outcome blocked\">blocked</span>", failing),
              html.find("<span class=\"outcome pending\">pending</span>", failing));
    EXPECT_NE(html.find(".outcome.blocked"), std::string::npos) << "blocked has no colour";
}

} // namespace
