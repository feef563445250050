// A copy that runs out of disk space keeps the old file, and a stage that does
// leaves the rest to the run. The small disk is a
// 2 MiB file system that scripts/as-test-user mounts and names in
// LOADER_SMALL_DISK (a Unix path, seen by Wine below Z:).
#include "settings/InstalledSettings.h"
#include "update/copy/FileCopy.h"
#include "update/run/UpdateCheck.h"
#include "update/stage/PackageStage.h"

#include "tests/wine/CopyChecks.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class NeverCancelled : public CopyProgress {
public:
    void FileStarted(const CString&, unsigned long long) override {}
    void FileCopied(unsigned long long) override {}
    void FileEnded() override {}
};

std::string SmallDisk() {
    const char* unixPath = std::getenv("LOADER_SMALL_DISK");
    if (unixPath == nullptr || *unixPath != '/')
        return std::string();
    return WindowsPathOfUnixPath(unixPath, true);
}

class DiskFull : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string disk = SmallDisk();
        if (disk.empty())
            GTEST_SKIP() << "LOADER_SMALL_DISK names no small file system; scripts/as-test-user "
                            "mounts one when run as root";
        target = disk + "disk full " + std::to_string(GetCurrentProcessId()) + "\\";
        RemoveTree(target);
        ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr)) << target;
        ASSERT_TRUE(WriteBigFile(source / "big.bin", 1024 * 1024, 1));
        ASSERT_TRUE(WriteFileText(source / "small.txt", "new small"));
    }

    void TearDown() override {
        if (!target.empty())
            RemoveTree(target);
    }

    // Leaves about a quarter of the big file's size free.
    void FillDisk() const {
        ULARGE_INTEGER available = {};
        ASSERT_TRUE(GetDiskFreeSpaceExA(target.c_str(), &available, nullptr, nullptr));
        ASSERT_GT(available.QuadPart, 256u * 1024u);
        ASSERT_TRUE(WriteBigFile(target + "filler",
                                 static_cast<size_t>(available.QuadPart - 256 * 1024), 2));
    }

    TempFolder source{"loader disk full source"};
    std::string target;
};

TEST_F(DiskFull, FailedCopyKeepsTheOldFileAndLeavesNoTemporaryFile) {
    CStringArray names;
    names.Add("big.bin");
    names.Add("small.txt");
    for (const bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "replacing an old file" : "new file");
        DeleteFileA((target + "big.bin").c_str());
        DeleteFileA((target + "small.txt").c_str());
        DeleteFileA((target + "filler").c_str());
        if (oldFile) {
            ASSERT_TRUE(WriteFileText(target + "big.bin", "old content"));
        }
        FillDisk();

        EXPECT_FALSE(
            CopyListedFiles(source.Path().c_str(), names, target.c_str(), DiskCopy().Walk()));
        EXPECT_EQ(FileExists(target + "big.bin"), oldFile);
        if (oldFile) {
            EXPECT_EQ(ReadFileText(target + "big.bin"), "old content");
        }
        EXPECT_EQ(ReadFileText(target + "small.txt"), "new small");
        EXPECT_FALSE(HasTempCopies(target));

        // With room again the same copy succeeds: the disk was the cause.
        DeleteFileA((target + "filler").c_str());
        EXPECT_TRUE(
            CopyListedFiles(source.Path().c_str(), names, target.c_str(), DiskCopy().Walk()));
        EXPECT_EQ(ReadFileText(target + "big.bin"), ReadFileText(source / "big.bin"));
    }
}

// A stage on a disk that filled up keeps what arrived whole, leaves no part
// of a file, and the next run copies the rest from the package.
TEST_F(DiskFull, AStageThatRanOutOfRoomLeavesTheRestToTheRun) {
    ASSERT_TRUE(WriteFileText(source / "options.ini",
                              "[update]\r\nverid=2\r\nfiles=small.txt;big.bin\r\ndirs=\r\n"));
    ASSERT_TRUE(WriteFileText(target + "options.ini", "[update]\r\nupdatepath=" + source.Path() +
                                                          "\r\nverid=1\r\nprefetch=10\r\n"));
    ASSERT_TRUE(WriteFileText(target + "big.bin", "old content"));
    FillDisk();
    NeverCancelled never;
    EXPECT_EQ(StagePackage(target.c_str(), never), StageResult::Partial);
    const std::string staged = target + "~ldr.stage\\files\\";
    EXPECT_EQ(ReadFileText(staged + "small.txt"), "new small");
    EXPECT_FALSE(FileExists(staged + "big.bin"));
    EXPECT_FALSE(HasTempCopies(staged));
    EXPECT_EQ(ReadFileText(target + "big.bin"), "old content") << "the stage installed a file";

    DeleteFileA((target + "filler").c_str());
    const UpdateCheckResult result =
        RunUpdateCheck(target.c_str(), ReadInstalledSettings((target + "options.ini").c_str()));
    EXPECT_EQ(result.outcome, StatusOutcome::Updated);
    EXPECT_EQ(ReadFileText(target + "small.txt"), "new small");
    EXPECT_EQ(ReadFileText(target + "big.bin"), ReadFileText(source / "big.bin"));
    EXPECT_FALSE(FileExists(target + "~ldr.stage"));
}

} // namespace
