/*
 * Checks that the module's folder is taken from the running program's own path, whatever the
 * current folder or a short buffer, and that this path fits.
 */
#include "system/ModulePath.h"

#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

namespace {

std::string ExecutablePath() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

TEST(ModulePath, TheFolderIgnoresTheCurrentFolder) {
    const std::string exe = ExecutablePath();
    const std::string folder = exe.substr(0, exe.find_last_of('\\'));

    TempFolder elsewhere;
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    for (const std::string& current : {std::string(saved), elsewhere.Path(), std::string("C:\\")}) {
        ASSERT_TRUE(SetCurrentDirectoryA(current.c_str())) << current;
        // The old text makes a call that writes nothing fail the comparison.
        char buffer[MAX_PATH] = "old";
        EXPECT_EQ(GetModuleDirectory(buffer, sizeof(buffer)), buffer);
        EXPECT_STREQ(buffer, folder.c_str()) << "current folder " << current;
    }
    // The current folder belongs to the whole process, so later tests would otherwise start in
    // C:\.
    SetCurrentDirectoryA(saved);
}

TEST(ModulePath, SmallBufferCutsThePathBeforeTheFolderIsTaken) {
    const std::string exe = ExecutablePath();
    // Cut inside the file name: the folder is still found whole.
    const unsigned int size = static_cast<unsigned int>(exe.find_last_of('\\') + 3);
    // For C:\b\t.exe the last backslash is at 4, so size is 7: room for C:\b\t and a terminator.
    char buffer[MAX_PATH];
    GetModuleDirectory(buffer, size);
    EXPECT_STREQ(buffer, exe.substr(0, exe.find_last_of('\\')).c_str());
}

TEST(ModulePath, TheTestProgramsPathFits) {
    EXPECT_TRUE(ModulePathFits());
}

} // namespace
