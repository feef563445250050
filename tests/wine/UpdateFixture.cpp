/*
 * Sets up an install folder with the built launcher and the probe as its main program, runs the
 * launcher there and reads back what it did. SetUp must come first, since it copies the programs
 * and puts the record file's path into the environment for processes started later. A test then
 * writes the installed and the package settings, starts the launcher, and compares the probe's
 * record, the recorded id or the folder's content.
 */
#include "tests/wine/UpdateFixture.h"

UpdateFixture::UpdateFixture(const std::string& installLabel, const std::string& installSuffix,
                             const std::string& launcher)
    : install(installLabel, installSuffix), launcherName(launcher) {}

void UpdateFixture::SetUp() {
    ASSERT_TRUE(
        CopyFileA((BuildFolder() + "loader.exe").c_str(), (install / launcherName).c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileA((BuildFolder() + "probe.exe").c_str(), (install / "_prog.exe").c_str(), FALSE));
    record = elsewhere / "probe record.txt";
    SetEnvironmentVariableA("LOADER_PROBE_RECORD", record.c_str());
}

// Passing nullptr removes the variable, so it does not carry over into the next test.
void UpdateFixture::TearDown() {
    SetEnvironmentVariableA("LOADER_PROBE_RECORD", nullptr);
    for (const std::string& share : servedShares)
        RemoveTree(share);
}

std::string UpdateFixture::ServeShare(const std::string& name) {
    char prefix[MAX_PATH] = "";
    const DWORD n = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix));
    // The call returns 0 for an unset variable and the size needed when the buffer is too small;
    // in both cases prefix holds nothing usable.
    if (n == 0 || n >= sizeof(prefix) || prefix[0] != '/')
        return std::string();
    // Has to end in a backslash, because the server's name is appended directly.
    const std::string unc = WindowsPathOfUnixPath(std::string(prefix) + "/dosdevices/unc", true);
    CreateDirectoryA(unc.c_str(), nullptr);
    CreateDirectoryA((unc + "fileserver").c_str(), nullptr);
    const std::string share = unc + "fileserver\\" + name + "\\";
    // Leftovers of an earlier run go first, as CreateDirectoryA would fail on an existing folder.
    RemoveTree(share);
    if (!CreateDirectoryA(share.c_str(), nullptr))
        return std::string();
    servedShares.push_back(share);
    return share;
}

void UpdateFixture::WriteInstalledSettings(const std::string& updatePath, const char* verid) {
    std::string text = "[update]\r\nupdatepath=" + updatePath + "\r\n";
    // nullptr leaves the key out, while "" writes an empty "verid=" line; the tests treat these as
    // different cases.
    if (verid != nullptr)
        text += std::string("verid=") + verid + "\r\n";
    ASSERT_TRUE(WriteFileText(install / "options.ini", text));
}

void UpdateFixture::WritePackageSettings(const std::string& lines) const {
    ASSERT_TRUE(WriteFileText(package / "options.ini", "[update]\r\n" + lines + "\r\n"));
}

// The root needs its trailing backslash. For "help\images\logo.txt" the loop creates "help", then
// "help\images"; each file holds its own relative path as text, which later shows where a copy
// came from. A path ending in a backslash makes folders only.
void UpdateFixture::MakeTree(const std::string& root, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // Every folder on the way, then the file itself.
        for (size_t slash = path.find('\\'); slash != std::string::npos;
             slash = path.find('\\', slash + 1))
            CreateDirectoryA((root + path.substr(0, slash)).c_str(), nullptr);
        if (path.back() != '\\') {
            ASSERT_TRUE(WriteFileText(root + path, path)) << path;
        }
    }
}

std::string UpdateFixture::InstalledVersionId() const {
    char value[1024];
    // The default tells a missing key from an empty one.
    GetPrivateProfileStringA("update", "verid", "<missing>", value, sizeof(value),
                             (install / "options.ini").c_str());
    return value;
}

std::string UpdateFixture::InstalledSetting(const std::string& key) const {
    return ReadRecord(install / "options.ini")[key];
}

// Started in another folder than the install folder, so that any reliance on the current folder
// shows.
HANDLE UpdateFixture::StartLoader(const std::string& arguments, WORD show) const {
    return StartProgram("\"" + (install / launcherName) + "\"" +
                            (arguments.empty() ? "" : " " + arguments),
                        elsewhere.Path(), 0, show);
}

DWORD UpdateFixture::FinishLoader(HANDLE loader) {
    return FinishProcess(loader, 120000);
}

DWORD UpdateFixture::RunLoader(const std::string& arguments, WORD show) const {
    HANDLE loader = StartLoader(arguments, show);
    return loader ? FinishLoader(loader) : kNoExitCode;
}

std::map<std::string, std::string> UpdateFixture::ProbeRecord() const {
    return ReadRecord(record);
}

bool UpdateFixture::RunWatchingForTheBox(const std::string& arguments) {
    DeleteFileA(record.c_str());
    HANDLE loader = StartLoader(arguments);
    bool seen = false;
    // Looks about every 10 ms, so a box up for less time can be missed.
    while (WaitForSingleObject(loader, 10) == WAIT_TIMEOUT)
        seen = seen || FindWindowA(nullptr, "Automated update") != nullptr;
    FinishLoader(loader);
    return seen;
}

Tree UpdateFixture::Installed() const {
    Tree entries = Snapshot(install.Path());
    // Takes out what the fixture itself put there; options.ini is left out even if an update
    // replaced it.
    for (const std::string& own :
         {launcherName, std::string("_prog.exe"), std::string("options.ini")})
        entries.erase(own);
    return entries;
}
