#include "tests/wine/UpdateFixture.h"

#include <functional>

void UpdateFixture::SetUp() {
    ASSERT_TRUE(
        CopyFileA((BuildFolder() + "loader.exe").c_str(), (install / "loader.exe").c_str(), FALSE));
    ASSERT_TRUE(
        CopyFileA((BuildFolder() + "probe.exe").c_str(), (install / "_prog.exe").c_str(), FALSE));
    record = elsewhere / "probe record.txt";
    SetEnvironmentVariableA("LOADER_PROBE_RECORD", record.c_str());
}

void UpdateFixture::TearDown() {
    SetEnvironmentVariableA("LOADER_PROBE_RECORD", nullptr);
}

void UpdateFixture::WriteInstalledSettings(const std::string& updatePath, const char* verid) {
    std::string text = "[update]\r\nupdatepath=" + updatePath + "\r\n";
    if (verid != nullptr)
        text += std::string("verid=") + verid + "\r\n";
    ASSERT_TRUE(WriteFileText(install / "options.ini", text));
}

void UpdateFixture::WritePackageSettings(const std::string& lines) const {
    ASSERT_TRUE(WriteFileText(package / "options.ini", "[update]\r\n" + lines + "\r\n"));
}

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

bool UpdateFixture::WriteBigFile(const std::string& path, size_t size, unsigned seed) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::vector<unsigned> block(1 << 18);
    unsigned value = seed * 2654435761u + 1;
    bool ok = true;
    for (size_t written = 0; ok && written < size;) {
        for (unsigned& word : block)
            word = value = value * 1664525u + 1013904223u;
        const DWORD chunk =
            static_cast<DWORD>(std::min(size - written, block.size() * sizeof(unsigned)));
        DWORD done = 0;
        ok = WriteFile(file, block.data(), chunk, &done, nullptr) && done == chunk;
        written += chunk;
    }
    CloseHandle(file);
    return ok;
}

std::string UpdateFixture::InstalledVersionId() const {
    char value[1024];
    GetPrivateProfileStringA("update", "verid", "<missing>", value, sizeof(value),
                             (install / "options.ini").c_str());
    return value;
}

HANDLE UpdateFixture::StartLoader(const std::string& arguments, WORD show) const {
    std::string commandLine =
        "\"" + install.Path() + "loader.exe\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        elsewhere.Path().c_str(), &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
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

std::map<std::string, std::string> UpdateFixture::Snapshot(const std::string& root,
                                                           bool skipInstalled) {
    std::map<std::string, std::string> entries;
    std::function<void(const std::string&)> walk = [&](const std::string& relative) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((root + relative + "*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            if (skipInstalled && relative.empty() &&
                (name == "loader.exe" || name == "_prog.exe" || name == "options.ini"))
                continue;
            const std::string path = relative + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                entries[path + "\\"] = "";
                walk(path + "\\");
            } else if (data.nFileSizeHigh == 0 && data.nFileSizeLow < 4096) {
                entries[path] = ReadFileText(root + path);
            } else {
                const std::string text = ReadFileText(root + path);
                unsigned long long hash = 1469598103934665603ull;
                for (unsigned char ch : text)
                    hash = (hash ^ ch) * 1099511628211ull;
                entries[path] =
                    "size " + std::to_string(text.size()) + " checksum " + std::to_string(hash);
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    };
    walk("");
    return entries;
}

unsigned long long LastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

bool MakeFileOld(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    SYSTEMTIME day = {2001, 3, 0, 14, 12, 0, 0, 0};
    FILETIME time;
    const bool ok = SystemTimeToFileTime(&day, &time) && SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok;
}
