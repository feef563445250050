/*
 * Checks how JudgeRun decides whether an update run may count as complete. It gets the package id
 * from before the run, the report of the copy events and the id read afterwards; a failure or a
 * different id is enough to make the run incomplete.
 */
#include "update/run/RunVerdict.h"

#include "tests/native/CopyEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(JudgeRun, OnlyARunWithoutFailuresOfAnUnchangedPackageIsComplete) {
    // Skipped and unchanged files are no failures. A changed id adds nothing to the failure count,
    // so "republished" is incomplete with 0 failures.
    const struct {
        const char* name;
        std::vector<CopyEvent> events;
        const char* idAfter;
        bool complete;
        int failures;
    } cases[] = {
        {"nothing to copy", {}, "2", true, 0},
        {"copies, unchanged files, entries, skips",
         {Entry("files", "*.dll"), Step(CopyStep::FileNew, "a"), Step(CopyStep::FileReplaced, "b"),
          Step(CopyStep::FileUnchanged, "c"), Step(CopyStep::FolderMade, "d\\"),
          Skip("e", SkipReason::PathTooLong), Skip("..", SkipReason::ParentStep)},
         "2",
         true,
         0},
        {"a file failed", {Failure("a", CopyFailure::System, 32)}, "2", false, 1},
        {"a folder not made", {Step(CopyStep::FolderFailed, "d\\")}, "2", false, 1},
        {"a folder not read", {Step(CopyStep::ListFailed, "d\\")}, "2", false, 1},
        {"republished", {Step(CopyStep::FileNew, "a")}, "3", false, 0},
        {"the share went", {Step(CopyStep::FileNew, "a")}, "none", false, 0},
        {"both", {Failure("a", CopyFailure::SourceChanged)}, "3", false, 1},
    };
    for (const auto& c : cases) {
        const RunVerdict verdict = JudgeRun("2", ReportOf(c.events), c.idAfter);
        EXPECT_EQ(verdict.complete, c.complete) << c.name;
        EXPECT_EQ(verdict.failures, c.failures) << c.name;
        // The change is told from the ids alone, whether or not steps failed; "none" counts as a
        // different id.
        EXPECT_EQ(verdict.packageChanged, std::string(c.idAfter) != "2") << c.name;
    }
}

} // namespace
