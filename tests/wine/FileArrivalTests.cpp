// Whether an installed file holds what is meant to arrive: judged one by one,
// or gathered and judged all at once on several threads, the answers are the
// same, and each is remembered for the run.
#include "crypto/Sha256.h"
#include "update/copy/FileArrival.h"

#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

FileContent ContentOf(const std::string& text) {
    CSha256 hash;
    hash.Update(text.data(), text.size());
    Sha256Digest digest;
    EXPECT_TRUE(hash.Finish(digest));
    return {text.size(), HexOf(digest)};
}

TEST(ArrivalMemo, GatheredJudgementsAreTheOnesMadeOneByOne) {
    TempFolder root{"loader arrival"};
    const FileContent expected = ContentOf("as released");
    struct Case {
        std::string name;
        const char* text; // null: no file
        Arrival arrival;
    };
    std::vector<Case> cases = {
        {"whole.bin", "as released", Arrival::Whole},
        {"longer.bin", "as released, and more", Arrival::DiffersInSize},
        {"edited.bin", "as relEased", Arrival::Differs},
        {"missing.bin", nullptr, Arrival::Missing},
    };
    // Enough files that every thread judges some, in an order of its own.
    for (int i = 0; i < 40; ++i)
        cases.push_back({"many" + std::to_string(i) + ".bin", i % 3 ? "as released" : "as relEased",
                         i % 3 ? Arrival::Whole : Arrival::Differs});
    for (const Case& c : cases) {
        if (c.text != nullptr) {
            ASSERT_TRUE(WriteFileText(root / c.name, c.text));
        }
    }

    ArrivalMemo oneByOne;
    ArrivalMemo gathered;
    gathered.StartGathering();
    for (const Case& c : cases)
        EXPECT_EQ(gathered.Judge((root / c.name).c_str(), expected), Arrival::Missing)
            << "a gathered judgement is not made yet: " << c.name;
    gathered.JudgeGathered();
    for (const Case& c : cases) {
        EXPECT_EQ(oneByOne.Judge((root / c.name).c_str(), expected), c.arrival) << c.name;
        EXPECT_EQ(gathered.Judge((root / c.name).c_str(), expected), c.arrival) << c.name;
    }

    // Remembered: the file is not judged again for the run.
    ASSERT_TRUE(WriteFileText(root / "whole.bin", "changed after the judgement"));
    EXPECT_EQ(gathered.Judge((root / "whole.bin").c_str(), expected), Arrival::Whole);
    // Another content expected of the same file is another judgement.
    EXPECT_EQ(
        gathered.Judge((root / "whole.bin").c_str(), ContentOf("changed after the judgement")),
        Arrival::Whole);
}

} // namespace
