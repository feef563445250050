// One file under many paths: the launcher's own settings file and its own
// executable must be recognised however a package's walk spells them.
#include "system/FileIdentity.h"

#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

namespace {

TEST(FileIdentity, SameFileSeesThroughSpellingsAndLinks) {
    TempFolder root{"loader identity"};
    ASSERT_TRUE(CreateDirectoryA((root / "sub").c_str(), nullptr));
    const std::string settings = root / "options.ini";
    ASSERT_TRUE(WriteFileText(settings, "[update]"));
    ASSERT_TRUE(WriteFileText(root / "other.ini", "[update]"));
    const bool linked = CreateHardLinkA((root / "linked.ini").c_str(), settings.c_str(), nullptr);

    const struct {
        std::string path;
        bool same;
    } cases[] = {
        {settings, true},
        {root / "OPTIONS.INI", true},
        {root / ".\\options.ini", true},
        {root / "sub\\..\\options.ini", true},
        {root / "sub\\.\\..\\.\\options.ini", true},
        {root / "other.ini", false},
        {root / "missing.ini", false},
        {root / "sub", false},
    };
    // The walk asks one file of every destination, read once: it answers
    // as SameFile does (other.ini has the settings' size, so its identity
    // decides).
    const CSameFileAs kept(settings.c_str());
    for (const auto& c : cases) {
        EXPECT_EQ(SameFile(c.path.c_str(), settings.c_str()), c.same) << c.path;
        EXPECT_EQ(kept.NamedBy(c.path.c_str()), c.same) << c.path;
    }
    if (linked) {
        EXPECT_TRUE(SameFile((root / "linked.ini").c_str(), settings.c_str()))
            << "a hard link is the same file";
        EXPECT_TRUE(kept.NamedBy((root / "linked.ini").c_str()));
    }
    EXPECT_FALSE(CSameFileAs().NamedBy(settings.c_str())) << "no file is named by nothing";
}

} // namespace
