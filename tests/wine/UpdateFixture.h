#pragma once
// An installed launcher (the built loader.exe with the probe as "_prog.exe")
// in a temporary folder with blanks in its path, an update package folder
// beside it, and another folder as the current one for every start.

#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"
#include "tests/wine/TestProcesses.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class UpdateFixture : public ::testing::Test {
protected:
    UpdateFixture() = default;
    // The install folder named after installLabel and ending in installSuffix,
    // and the launcher named launcher, as a derived fixture wants.
    UpdateFixture(const std::string& installLabel, const std::string& installSuffix,
                  const std::string& launcher);

    void SetUp() override;
    void TearDown() override;

    // install\options.ini naming updatePath; without verid the key is left out.
    void WriteInstalledSettings(const std::string& updatePath, const char* verid);
    // package\options.ini: "[update]" and then the given lines.
    void WritePackageSettings(const std::string& lines) const;
    // Files and folders below root; a path ending in a backslash is a folder,
    // every file holds its own path as text.
    static void MakeTree(const std::string& root, const std::vector<std::string>& paths);

    // The installed "verid" as the launcher reads it, "<missing>" when absent.
    std::string InstalledVersionId() const;
    // Any key of the installed options.ini as written, empty when absent.
    std::string InstalledSetting(const std::string& key) const;

    // Started with the given show state, in the other folder as the current one.
    HANDLE StartLoader(const std::string& arguments, WORD show = SW_SHOWNORMAL) const;
    // The launcher's exit code once it ended; killed after 120 s if it hangs.
    static DWORD FinishLoader(HANDLE loader);
    DWORD RunLoader(const std::string& arguments, WORD show = SW_SHOWNORMAL) const;

    std::map<std::string, std::string> ProbeRecord() const;
    // Starts the launcher and watches for the update box until it ends;
    // whether the box showed.
    bool RunWatchingForTheBox(const std::string& arguments);
    std::string QuotedProgram() const { return "\"" + install.Path() + "_prog.exe\""; }

    // The install folder's content less the launcher's own three files.
    Tree Installed() const;

    // Serves an empty folder as the network share \\fileserver\name, as Wine
    // does from a folder of its prefix, until the test ends. Returns that
    // folder's path with a trailing backslash; empty without a Wine prefix.
    std::string ServeShare(const std::string& name);

    TempFolder install{"loader install"};
    TempFolder package{"loader package"};
    TempFolder elsewhere{"loader current"};
    std::string launcherName = "loader.exe";
    std::string record;
    std::vector<std::string> servedShares;
};
