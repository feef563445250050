/*
 * Checks the text an update run leaves in its log. Copy events are gathered into a CopyReport,
 * JudgeRun turns that into a verdict, and FormatLogBlock writes header, events and verdict as CR
 * LF lines, which Lines splits for comparison. AppendLogBlock is checked separately, on plain
 * text, for which blocks it drops to keep a log within its limit.
 */
#include "update/log/LogBlock.h"

#include "tests/native/CopyEvents.h"
#include "update/run/RunVerdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Passed to FormatLogBlock as the source of error texts, so the expected line does not depend on
// the language of Windows. The "(error 32)" behind the text comes from the formatter, not from
// here.
CString FakeErrorText(unsigned long error) {
    return error == 32 ? "The file is in use" : "other";
}

LogHeader Header() {
    LogHeader header;
    header.time = "2026-12-16 18:49:21";
    header.computer = "PC-ONE";
    header.user = "alice";
    header.launcher = "C:\\App\\MyApp.exe";
    header.updatePath = "\\\\server\\updates\\";
    header.installedId = "1";
    header.packageId = "2";
    header.signature = "not checked (no publickey)";
    return header;
}

// Text behind the last CR LF never gets into the result, so the check at the end has to report it.
// An empty text gives no lines and passes.
std::vector<std::string> Lines(const CString& text) {
    std::vector<std::string> lines;
    const std::string all = text.GetString();
    size_t start = 0;
    for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(all.substr(start, end - start));
    EXPECT_EQ(start, all.size()) << "the last line has no CR LF";
    return lines;
}

CopyEvent AfterRetries(CopyEvent event, int retries) {
    event.retries = retries;
    return event;
}

TEST(FormatLogBlock, TellsEveryEntryAndStepAndTheOutcome) {
    const CopyReport report = ReportOf({
        Entry("files", "*.dll"),
        Step(CopyStep::FileNew, "C:\\App\\a.dll"),
        AfterRetries(Failure("C:\\App\\b.dll", CopyFailure::System, 32), 9),
        Failure("C:\\App\\c.dll", CopyFailure::SourceChanged),
        Entry("dirs", "help"),
        Step(CopyStep::FolderMade, "C:\\App\\help\\"),
        AfterRetries(Step(CopyStep::FileReplaced, "C:\\App\\help\\index.txt"), 1),
        Skip("\\\\server\\updates\\help\\..", SkipReason::ParentStep),
    });
    // The id after the run, 3, differs from the judged id 2, so the outcome line has to give both
    // reasons. The 10 retries in the result line are the 9 of b.dll plus the 1 of index.txt.
    const RunVerdict failed = JudgeRun("2", report, "3");
    EXPECT_EQ(
        Lines(FormatLogBlock(Header(), report, failed, FakeErrorText)),
        (std::vector<std::string>{
            "==== 2026-12-16 18:49:21  PC-ONE  alice",
            "launcher:    C:\\App\\MyApp.exe",
            "update path: \\\\server\\updates\\",
            "version:     1 -> 2",
            "signature:   not checked (no publickey)",
            "files \"*.dll\"",
            "  new             C:\\App\\a.dll",
            "  FAILED          C:\\App\\b.dll: The file is in use (error 32) (9 retries past a "
            "lock)",
            "  FAILED          C:\\App\\c.dll: the source changed while it was copied",
            "dirs \"help\"",
            "  folder made     C:\\App\\help\\",
            "  replaced        C:\\App\\help\\index.txt (1 retry past a lock)",
            "  skipped         \\\\server\\updates\\help\\..: \"..\" leads out of the install "
            "folder",
            "result:      1 new, 1 replaced, 1 folders made, 1 skipped, 2 failed; 10 retries "
            "past locks",
            "outcome:     left for the next start: 2 steps failed; the package changed "
            "during the run (its id is now 3)",
        }));

    const CopyReport fine = ReportOf({Entry("files", "a.txt"), Step(CopyStep::FileNew, "a")});
    const std::vector<std::string> lines =
        Lines(FormatLogBlock(Header(), fine, JudgeRun("2", fine, "2"), FakeErrorText));
    EXPECT_EQ(lines.back(), "outcome:     recorded 2");
    EXPECT_EQ(lines[lines.size() - 2], "result:      1 new");
}

TEST(FormatLogBlock, StepsBeyondTheLimitAreCounted) {
    CopyReport report;
    report.Add(Entry("dirs", "many"));
    for (int i = 0; i < kLogStepLines + 5; ++i)
        report.Add(Step(CopyStep::FileNew, "f"));
    const std::vector<std::string> lines =
        Lines(FormatLogBlock(Header(), report, JudgeRun("2", report, "2"), FakeErrorText));
    // Six lines precede the steps: five of the header and the entry line, which does not use up
    // the step limit. Three follow: the note on the steps left out, the result and the outcome.
    EXPECT_EQ(lines.size(), 6u + kLogStepLines + 3u);
    EXPECT_EQ(lines[lines.size() - 3], "  ... and 5 more steps, counted below");
    EXPECT_EQ(lines[lines.size() - 2],
              "result:      " + std::to_string(kLogStepLines + 5) + " new");
}

TEST(AppendLogBlock, DropsTheOldestBlocksToStayWithinTheLimit) {
    const std::string one = "==== one\r\nline\r\n";   // 16 bytes
    const std::string two = "==== two\r\nline\r\n";   // 16 bytes
    const std::string block = "==== new\r\nline\r\n"; // 16 bytes
    // Three blocks of 16 bytes need 48, so a limit of 47 costs the oldest and 31 leaves room for
    // the new one alone. The log with a marker inside a line comes to 17 + 16 + 16 = 49 bytes: if
    // that marker began a block, dropping the 10 bytes before it would satisfy the limit of 40,
    // but the whole line has to go.
    const struct {
        const char* name;
        std::string existing;
        int limit;
        std::string expected;
    } cases[] = {
        {"no log yet", "", 100, block},
        {"room for all", one + two, 48, one + two + block},
        {"the oldest goes", one + two, 47, two + block},
        {"both go", one + two, 31, block},
        {"a last line without its end", one + "==== two", 100, one + "==== two\r\n" + block},
        {"text before the first block counts as one", "notes\r\n" + one, 32, one + block},
        {"a marker inside a line is no block", "==== one x==== \r\n" + two, 40, two + block},
        {"a block over the limit is cut", one, 10, block.substr(0, 10)},
    };
    for (const auto& c : cases) {
        const CString result = AppendLogBlock(c.existing.c_str(), block.c_str(), c.limit);
        EXPECT_EQ(std::string(result.GetString()), c.expected) << c.name;
        EXPECT_LE(result.GetLength(), c.limit) << c.name;
    }
}

} // namespace
