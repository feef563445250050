#pragma once
// An installed launcher (the built loader.exe with the probe as "_prog.exe")
// in a temporary folder with blanks in its path, an update package folder
// beside it, and another folder as the current one for every start.

#include "tests/wine/TestFolders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // install\options.ini naming updatePath; without verid the key is left out.
    void WriteInstalledSettings(const std::string& updatePath, const char* verid);
    // package\options.ini: "[update]" and then the given lines.
    void WritePackageSettings(const std::string& lines) const;
    // Files and folders below root; a path ending in a backslash is a folder,
    // every file holds its own path as text.
    static void MakeTree(const std::string& root, const std::vector<std::string>& paths);
    // A file of size bytes that no two blocks repeat.
    static bool WriteBigFile(const std::string& path, size_t size, unsigned seed);

    // The installed "verid" as the launcher reads it, "<missing>" when absent.
    std::string InstalledVersionId() const;

    // Started with the given show state, in the other folder as the current one.
    HANDLE StartLoader(const std::string& arguments, WORD show = SW_SHOWNORMAL) const;
    // The launcher's exit code once it ended; killed after 120 s if it hangs.
    static DWORD FinishLoader(HANDLE loader);
    DWORD RunLoader(const std::string& arguments, WORD show = SW_SHOWNORMAL) const;

    std::map<std::string, std::string> ProbeRecord() const;
    std::string QuotedProgram() const { return "\"" + install.Path() + "_prog.exe\""; }

    // Everything below root, by relative path: a folder (path ending in a
    // backslash) maps to "", a small file to its text, a big one to its size
    // and a checksum. With skipInstalled, the launcher's own three files at
    // the top are left out.
    static std::map<std::string, std::string> Snapshot(const std::string& root,
                                                       bool skipInstalled = false);

    TempFolder install{"loader install"};
    TempFolder package{"loader package"};
    TempFolder elsewhere{"loader current"};
    std::string record;
};

// The last write time of a file, 0 when it cannot be read.
unsigned long long LastWriteTime(const std::string& path);
// Sets a file's last write time to a day in 2001.
bool MakeFileOld(const std::string& path);
