// loader-pack status over a folder of status records, as a publisher reads
// it: the counts, the groups and the exit code in text and JSON, and the page,
// whose every value comes from files that anyone with the share can write.
#include "tests/wine/FleetRecords.h"
#include "tests/wine/PackFixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Lays out folders of status records, runs loader-pack status on them as a separate command and
// checks its exit code, JSON, text and HTML page against counts worked out by hand. The fixture
// writes the records and, where a test needs a current package, its settings; these have to be in
// place before a run, since the command reads them from disk. JSON is checked field by field,
// while text and page are searched for fragments. A page belongs to the last run that was given
// --html, so the order of runs matters where the page is read.
const char kScript[] = "<script>alert(1)</script> & \"quoted\"";

// GoogleTest builds a new fixture for each test, so records starts as a fresh folder and no test
// sees another's PCs.
class FleetPage : public PackFixture {
protected:
    // The folder is a parameter because one test fills several. A failed ASSERT_TRUE returns from
    // this helper alone: the remaining files are not written, but the calling test goes on.
    void Lay(const TempFolder& folder,
             const std::vector<std::pair<std::string, std::string>>& files) const {
        for (const auto& file : files)
            ASSERT_TRUE(WriteFileText(folder / file.first, file.second)) << file.first;
    }

    // Seven PCs on two ids, of which three fail and one has not started for
    // 20 days, and files that are no records or are not read.
    void LayMixedFleet() const {
        // On 2.0 are PC-01, PC-02, PC-05 and PC-07, on 1.0 PC-03, PC-04 and PC-06, which makes the
        // expected 4 and 3. The PC numbers above 07 mark records that must not be counted: an
        // unknown outcome, a name not ending in .ini, and a valid record made too large by 70 KiB
        // of padding.
        Lay(records,
            {
                {"PC-01.ini", Record("PC-01", "2.0", "current")},
                {"PC-02.ini", Record("PC-02", "2.0", "updated")},
                {"PC-03.ini", Record("PC-03", "1.0", "pending",
                                     "C:\\Program Files\\MyApp\\core.dll: in use", DaysAgo(0), 3)},
                {"PC-04.ini", Record("PC-04", "1.0", "refused", kScript)},
                {"PC-05.ini", Record("PC-05", "2.0", "current", "", DaysAgo(20))},
                {"PC-06.ini",
                 Record("PC-06", "1.0", "not-writable",
                        "the user bob cannot create files in C:\\Program Files\\MyApp\\")},
                {"PC-07.ini", Record("PC-07", "2.0", "current")},
                {"garbled.ini", "[status]\r\ncomputer=PC-08\r\noutcome=exploded\r\n"},
                {"notes.txt", Record("PC-09", "1.0", "pending", "not a record file")},
                {"huge.ini",
                 Record("PC-10", "1.0", "pending", "huge") + std::string(70 * 1024, 'x')},
            });
        // A folder whose name looks like a record must be passed over, not reported as unreadable;
        // the expected count of two unreadable files depends on that.
        CreateDirectoryA((records / "archive.ini").c_str(), nullptr);
    }

    // The computers of a JSON list of PCs.
    static std::vector<std::string> Computers(const nlohmann::json& pcs) {
        // The order of the list is kept, so comparing the result checks the sorting too. Each
        // element must have a string under "computer"; another type makes get throw.
        std::vector<std::string> names;
        for (const auto& pc : pcs)
            names.push_back(pc["computer"].get<std::string>());
        return names;
    }

    TempFolder records{"loader status records"};
};

TEST_F(FleetPage, StatusTellsCountsGroupsAndStaleInTextJsonAndPage) {
    LayMixedFleet();
    WritePackageSettings("verid=2.0\r\nfiles=\r\ndirs=");
    // The page goes outside the records folder, so that it does not end up among the files being
    // read.
    const std::string page = elsewhere / "fleet.html";
    // The JSON, text and --stale runs share these arguments, so each of them writes the page
    // again.
    const std::string common = "status " + Quoted(records.Path()) + " --package " +
                               Quoted(package.Path()) + " --html " + Quoted(page);

    const PackRun json = Pack(common + " --json");
    EXPECT_EQ(json.exitCode, 1u) << json.output;
    // With exceptions turned off, bad JSON gives a discarded value, and the check below can then
    // show the raw output instead of ending the test with a parse error.
    const nlohmann::json fleet = nlohmann::json::parse(json.output, nullptr, false);
    ASSERT_FALSE(fleet.is_discarded()) << json.output;
    EXPECT_EQ(fleet["package"], "2.0");
    EXPECT_EQ(fleet["packageFrom"], "package");
    EXPECT_EQ(fleet["pcs"], 7);
    EXPECT_EQ(fleet["installed"],
              nlohmann::json::parse(R"([{"id":"2.0","pcs":4},{"id":"1.0","pcs":3}])"));
    // Behind is judged by the installed id alone: these three have 1.0 while the package has 2.0.
    // PC-05 is stale but has 2.0, so it is absent.
    EXPECT_EQ(Computers(fleet["behind"]), (std::vector<std::string>{"PC-03", "PC-04", "PC-06"}));
    EXPECT_EQ(fleet["failingPcs"], 3);
    // PCs are grouped by outcome and reason; the three failures differ in both, so each group
    // holds one PC. The groups are compared by index, which fixes their order as well. The script
    // text is expected unchanged here, because JSON parsing gives back the original characters.
    const struct {
        const char* outcome;
        std::string reason;
        const char* computer;
    } groups[] = {
        {"pending", "C:\\Program Files\\MyApp\\core.dll: in use", "PC-03"},
        {"refused", kScript, "PC-04"},
        {"not-writable", "the user bob cannot create files in C:\\Program Files\\MyApp\\", "PC-06"},
    };
    // This has to stop the test on a mismatch, since the loop and the lines after it index into
    // the list.
    ASSERT_EQ(fleet["failing"].size(), std::size(groups)) << json.output;
    for (size_t i = 0; i < std::size(groups); ++i) {
        SCOPED_TRACE(groups[i].outcome);
        EXPECT_EQ(fleet["failing"][i]["outcome"], groups[i].outcome);
        EXPECT_EQ(fleet["failing"][i]["reason"], groups[i].reason);
        EXPECT_EQ(Computers(fleet["failing"][i]["pcs"]),
                  std::vector<std::string>{groups[i].computer});
    }
    EXPECT_EQ(fleet["failing"][0]["pcs"][0]["failures"], 3);
    EXPECT_EQ(Computers(fleet["stale"]), std::vector<std::string>{"PC-05"});
    // The record is 20 days and some seconds old by now; the fraction is dropped.
    EXPECT_EQ(fleet["stale"][0]["idleDays"], 20);
    // Exactly two: neither notes.txt nor the folder archive.ini may appear here.
    ASSERT_EQ(fleet["unreadable"].size(), 2u) << json.output;
    EXPECT_EQ(fleet["unreadable"][0]["file"], "garbled.ini");
    EXPECT_EQ(fleet["unreadable"][1]["file"], "huge.ini");
    EXPECT_NE(fleet["unreadable"][1]["why"].get<std::string>().find("larger than 16 KiB"),
              std::string::npos);

    PackRun text = Pack(common);
    EXPECT_EQ(text.exitCode, 1u) << text.output;
    // Carriage returns are removed so that the expected fragments can use a bare "\n" as line end.
    text.output.erase(std::remove(text.output.begin(), text.output.end(), '\r'), text.output.end());
    // Searching backwards from position 0 can match at the very start only, so this tests how the
    // output begins. The unreadable files are counted beside the 7 PCs, not among them.
    EXPECT_EQ(text.output.rfind("status " + records.Path() + "   7 PCs, 2 unreadable records", 0),
              0u)
        << text.output;
    // A leading "\n" ties a fragment to the start of a line. The bars are in proportion, 40 marks
    // for 4 PCs and 30 for 3. Fragments stop before the times of the last start, which differ from
    // run to run.
    for (const std::string& line : {
             std::string("package: 2.0   (the package in ") + package.Path() + ")",
             std::string("\n  2.0                  4  ########################################  "
                         "(current)\n"),
             std::string("\n  1.0                  3  ##############################\n"),
             std::string("\nbehind 2.0: 3\n  PC-03 "),
             std::string("\nfailing: 3\n  pending (1): C:\\Program Files\\MyApp\\core.dll: in use\n"
                         "    PC-03            installed 1.0          last start "),
             std::string(", 3 failed runs\n  refused (1): ") + kScript + "\n    PC-04 ",
             std::string("\n  not-writable (1): the user bob cannot create files in "),
             std::string("\nstale, no start for more than 14 days: 1\n  PC-05 "),
             std::string("  (20 days ago)\n"),
             std::string("\nunreadable: 2\n  garbled.ini      not a status record"),
             std::string("\n  huge.ini         larger than 16 KiB"),
             std::string(
                 "\nresult: 3 of 7 PCs failing, 3 behind, 1 stale, 2 unreadable, 0 suspect\n"),
         })
        EXPECT_NE(text.output.find(line), std::string::npos) << line << "\n" << text.output;

    // Not started for more than DAYS days: 20 days and the seconds since are
    // more than 20, not more than 21.
    for (const auto& stale : {std::make_pair("20", 1u), std::make_pair("21", 0u)}) {
        // The option replaces the limit of 14 days that the text above showed as the default.
        const nlohmann::json longer = nlohmann::json::parse(
            Pack(common + " --json --stale " + stale.first).output, nullptr, false);
        EXPECT_EQ(longer["stale"].size(), stale.second) << stale.first;
    }

    // The page: each section, each value escaped, nothing that runs or loads.
    const std::string html = ReadFileText(page);
    // The page read here was written by the last run, with --stale 21, so the stale section has to
    // be present even when it lists no PC.
    for (const char* part : {
             "<meta charset=\"utf-8\">",
             "<section id=\"installed\">",
             "<section id=\"behind\">",
             "<section id=\"failing\">",
             "<section id=\"stale\">",
             "<section id=\"unreadable\">",
             "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quoted&quot;",
             "C:\\Program Files\\MyApp\\core.dll: in use",
             "<time id=\"made\">",
             "<td>garbled.ini</td>",
         })
        EXPECT_NE(html.find(part), std::string::npos) << part;
    // "<script" would turn up if the reason of PC-04 were written unescaped. PC-09 stands in
    // notes.txt, so its absence shows that the file was not taken as a record.
    for (const char* absent : {"<script", "src=", "href=", "url(", "@import", "PC-09"})
        EXPECT_EQ(html.find(absent), std::string::npos) << absent;
}

// Who the current package admits, has reached and keeps waiting: drawn from
// the package named, as each PC's launcher draws it (so a PC that waited
// before the rollout grew counts as admitted), or else as the records tell.
// Waiting PCs are neither behind nor failing. The buckets for 2.0 were
// computed with Python (see AdmissionToolTests.cpp): Lab7 19, pc-frank 11,
// reception-PC 6, WS-0042 85, x1 94.
TEST_F(FleetPage, StatusCountsAdmittedUpdatedAndWaitingPcs) {
    // The first reason is out of date, as it names a rollout of 10 while the package below has 50.
    // The other two match what the package itself gives, so they are expected in both cases.
    const std::string wasOut = "the bucket 19 is not below the rollout of 10";
    const std::string noRing = "this PC names no ring, the package is for the rings pilot;IT";
    const std::string bucketOut = "the bucket 85 is not below the rollout of 50";
    // With the package's rings and a rollout of 50, Lab7 (19), reception-PC (6, its ring "it"
    // matching "IT") and pc-frank (11) are admitted. WS-0042 (85) fails on the bucket and x1 on
    // the ring. build-srv-3 is updated but not admitted, so admitted and waiting add up to 5 of
    // the 6 PCs.
    Lay(records,
        {
            // Waited at rollout 10; rollout 50 admits it.
            {"Lab7.ini", WithRing(Record("Lab7", "1.0", "waiting", wasOut), "pilot")},
            {"reception-PC.ini", WithRing(Record("reception-PC", "2.0", "updated"), "it")},
            {"x1.ini", Record("x1", "1.0", "waiting", noRing)},
            {"WS-0042.ini", WithRing(Record("WS-0042", "1.0", "waiting", bucketOut), "pilot")},
            // Updated before its ring left the package's rings.
            {"build-srv-3.ini", WithRing(Record("build-srv-3", "2.0", "current"), "office")},
            {"pc-frank.ini",
             WithRing(Record("pc-frank", "1.0", "pending", "a.txt: in use", DaysAgo(0), 2),
                      "pilot")},
        });
    WritePackageSettings("verid=2.0\r\nfiles=\r\ndirs=\r\nrings=pilot;IT\r\nrollout=50");
    const std::string page = elsewhere / "fleet.html";
    // From the records, a PC counts as waiting when its last outcome says so: Lab7 joins the other
    // two, which leaves 6 - 3 = 3 admitted, build-srv-3 now among them. No bucket is drawn in that
    // case, which -1 stands for. Drawn from the package, x1 still gets its bucket 94 although the
    // ring is what keeps it out.
    const struct {
        const char* name;
        std::string options;
        nlohmann::json admission;
        std::vector<std::string> waiting;
        std::vector<int> buckets;
        std::vector<std::string> why;
        std::vector<std::string> behind;
        std::string text; // lines of the text
    } cases[] = {
        {"drawn from the package",
         " --package " + Quoted(package.Path()),
         {{"from", "package"},
          {"target", "rings pilot;IT, rollout 50"},
          {"admitted", 3},
          {"updated", 2},
          {"waiting", 2}},
         {"WS-0042", "x1"},
         {85, 94},
         {"the bucket 85 is not below the rollout of 50",
          "this PC names no ring, the package is for the rings pilot;IT"},
         {"Lab7", "pc-frank"},
         "admission: 3 admitted, 2 updated, 2 waiting   (rings pilot;IT, rollout 50)\n"},
        {"as the records tell",
         "",
         {{"from", "records"},
          {"target", "as the records tell"},
          {"admitted", 3},
          {"updated", 2},
          {"waiting", 3}},
         {"Lab7", "WS-0042", "x1"},
         {-1, -1, -1},
         {wasOut, bucketOut, noRing},
         {"pc-frank"},
         "admission: 3 admitted, 2 updated, 3 waiting   (as the records tell)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string common = "status " + Quoted(records.Path()) + c.options;
        // This run alone writes the page; the text run below has no --html, so the page read at
        // the end of the loop is the one from here.
        const PackRun json = Pack(common + " --json --html " + Quoted(page));
        // pc-frank fails; the waiting PCs do not.
        EXPECT_EQ(json.exitCode, 1u) << json.output;
        const nlohmann::json fleet = nlohmann::json::parse(json.output, nullptr, false);
        ASSERT_FALSE(fleet.is_discarded()) << json.output;
        // The whole object is compared, so an extra or missing key fails too.
        EXPECT_EQ(fleet["admission"], c.admission);
        EXPECT_EQ(Computers(fleet["waiting"]), c.waiting);
        // The comparison above does not stop the test on a mismatch, so the loop is bounded by
        // both lists to stay inside the shorter one.
        for (size_t i = 0; i < c.waiting.size() && i < fleet["waiting"].size(); ++i) {
            EXPECT_EQ(fleet["waiting"][i]["bucket"], c.buckets[i]);
            EXPECT_EQ(fleet["waiting"][i]["why"], c.why[i]);
        }
        // Lab7 is the difference between the cases: admitted by the package but still on 1.0 it is
        // behind, while by its record it is waiting and so is not.
        EXPECT_EQ(Computers(fleet["behind"]), c.behind);
        EXPECT_EQ(fleet["failingPcs"], 1);
        ASSERT_EQ(fleet["failing"].size(), 1u);
        EXPECT_EQ(Computers(fleet["failing"][0]["pcs"]), std::vector<std::string>{"pc-frank"});
        // The order ignores letter case; by plain character codes Lab7 would come before
        // build-srv-3.
        EXPECT_EQ(fleet["records"][0]["ring"], "office") << "build-srv-3's record";

        PackRun text = Pack(common);
        text.output.erase(std::remove(text.output.begin(), text.output.end(), '\r'),
                          text.output.end());
        EXPECT_NE(text.output.find(c.text), std::string::npos) << text.output;
        // The id 2.0 is expected without --package as well, where it has to be drawn from the
        // records. Both cases have a waiting PC, so the first element exists.
        EXPECT_NE(text.output.find("\nwaiting for 2.0, not admitted: " +
                                   std::to_string(c.waiting.size()) + "\n  " + c.waiting[0]),
                  std::string::npos)
            << text.output;
        // Waiting PCs stay in the total of 6 although they are not failing.
        EXPECT_NE(text.output.find("result: 1 of 6 PCs failing, " +
                                   std::to_string(c.behind.size()) + " behind, 0 stale"),
                  std::string::npos)
            << text.output;

        const std::string html = ReadFileText(page);
        const std::string waiting = std::to_string(c.waiting.size());
        // x1 is last in both waiting lists, so back() gives its bucket and reason; a negative
        // bucket becomes an empty cell. The empty cell before it is the ring, which x1 does not
        // name. The reasons hold no character that HTML escapes, so they can be compared as they
        // are.
        for (const std::string& part : {
                 "<div class=\"tile info\"><b>" + waiting + "</b>waiting</div>",
                 std::string("<div class=\"tile good\"><b>2</b>on the current package</div>"),
                 "<section id=\"waiting\">\n<h2>Waiting for 2.0 (" + waiting + ")</h2>",
                 "<p id=\"admission\">Admission (" + c.admission["target"].get<std::string>() +
                     "): <b>3</b> admitted, <b>2</b> updated, <b>" + waiting + "</b> waiting</p>",
                 "<td title=\"x1.ini\">x1</td><td>1.0</td><td></td><td>" +
                     (c.buckets.back() < 0 ? std::string() : "94") + "</td><td>" + c.why.back() +
                     "</td>",
             })
            EXPECT_NE(html.find(part), std::string::npos) << part;
    }
}

// The exit code: 0 with no PC failing (stale, behind or unreadable do not
// count), 1 with any, 2 for bad usage.
TEST_F(FleetPage, TheExitCodeTellsFailingFromBadUsage) {
    // PC-02 is behind and, at 40 days, stale, and bad.ini is unreadable, yet nothing fails. No
    // package is named here, and with one PC on each id the command takes 2.0 as the current one.
    TempFolder healthy("loader status healthy");
    Lay(healthy, {{"PC-01.ini", Record("PC-01", "2.0", "current")},
                  {"PC-02.ini", Record("PC-02", "1.0", "updated", "", DaysAgo(40))},
                  {"bad.ini", "not a record"}});
    // A folder without records is a valid fleet of 0 PCs and exits with 0, unlike a folder that
    // does not exist.
    TempFolder empty("loader status empty");
    TempFolder waiting("loader status waiting");
    Lay(waiting, {{"PC-01.ini", Record("PC-01", "1.0", "waiting",
                                       "the bucket 40 is not below the rollout of 10")}});
    // This PC has the current id but still fails: the outcome decides, not the installed version.
    TempFolder unreachable("loader status unreachable");
    Lay(unreachable,
        {{"PC-01.ini", Record("PC-01", "2.0", "unreachable", "the package's id cannot be read")}});
    // Never created, so it serves as a missing records folder, package and page folder. The
    // messages are expected to show it with a backslash added.
    const std::string missing = elsewhere / "no such folder";
    const std::string badDays =
        "loader-pack status: --stale: a whole number of days from 1 to 3650 is needed, not ";
    // 0 and 3651 lie just outside the allowed range. The page that cannot be written gives 1, not
    // 2, because its arguments are valid; it uses the healthy folder, so the 1 cannot come from a
    // failing PC.
    const struct {
        std::string arguments;
        DWORD code;
        std::string shown;
    } cases[] = {
        {"status " + Quoted(healthy.Path()), 0,
         "result: 0 of 2 PCs failing, 1 behind, 1 stale, 1 unreadable"},
        {"status " + Quoted(empty.Path()), 0, "result: 0 of 0 PCs failing"},
        {"status " + Quoted(waiting.Path()), 0, "result: 0 of 1 PC failing, 0 behind"},
        {"status " + Quoted(unreachable.Path()), 1,
         "  unreachable (1): the package's id cannot be read"},
        {"status " + Quoted(missing), 2, "loader-pack status: " + missing + "\\: no such folder"},
        {"status " + Quoted(healthy.Path()) + " --package " + Quoted(missing), 2,
         "--package " + missing + "\\: no package options.ini with a verid there"},
        {"status", 2,
         "loader-pack status: STATUS_FOLDER is required; see: loader-pack status --help"},
        {"status " + Quoted(healthy.Path()) + " --stale 0", 2, badDays + "0"},
        {"status " + Quoted(healthy.Path()) + " --stale 3651", 2, badDays + "3651"},
        {"status " + Quoted(healthy.Path()) + " --stale two", 2, badDays + "two"},
        {"status " + Quoted(healthy.Path()) + " --stale -1", 2, badDays + "-1"},
        {"status " + Quoted(healthy.Path()) + " --stale 1.5", 2, badDays + "1.5"},
        {"status " + Quoted(healthy.Path()) + " --stale", 2,
         "loader-pack status: --stale: 1 required DAYS missing"},
        {"status " + Quoted(healthy.Path()) + " --html " + Quoted(missing + "\\page.html"), 1,
         "page.html: the page cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const PackRun run = Pack(c.arguments);
        EXPECT_EQ(run.exitCode, c.code) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    }
    // 3650 days is the longest --stale, and a decimal one.
    EXPECT_EQ(Pack("status " + Quoted(healthy.Path()) + " --stale 3650").exitCode, 0u);
    // Read as octal, 010 would be 8. PC-02 is stale under either limit, so the number printed in
    // the heading is what tells them apart.
    EXPECT_NE(Pack("status " + Quoted(healthy.Path()) + " --stale 010")
                  .output.find("no start for more than 10 days: 1"),
              std::string::npos);
}

} // namespace
