/*
 * Writes, reads and inspects files through Win32 so that tests can set up folders and compare
 * their state. Writers report success as a bool, while readers turn failure into an empty string
 * or zero, so a missing file and an empty one read alike. A snapshot walks a folder recursively
 * and reads each plain file into a map keyed by relative path, which makes two folders comparable.
 * No state is shared, and each handle is closed in the call that uses it.
 */
#include "tests/wine/TestFiles.h"

#include "tests/wine/TestFolders.h"

#include <algorithm>

namespace {

// Takes ownership of the handle and accepts a failed open, so callers can pass the result of
// CreateFile straight in. A short write counts as failure.
bool WriteAndClose(HANDLE file, const std::string& text) {
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size();
}

// The relative prefix is empty at the root and ends in a backslash below it, as in "a\b\", so
// names can be appended directly.
void AddSnapshot(const std::string& folder, const std::string& relative, Tree& entries) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + relative + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = relative + name;
        // This test must precede the directory one: a directory link carries both attributes, and
        // following it could leave the tree or loop forever.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            entries[path] = "<link>";
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The entry is added before descending, so an empty directory still shows up.
            entries[path + "\\"] = "<dir>";
            AddSnapshot(folder, path + "\\", entries);
        } else {
            entries[path] = SnapshotOfContent(ReadFileText(folder + path));
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

} // namespace

bool WriteFileText(const std::string& path, const std::string& text) {
    return WriteAndClose(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr),
                         text);
}

// The prefix lifts the MAX_PATH limit but also turns off path normalisation, so the path must be
// absolute and use backslashes.
bool WriteLongFileText(const std::string& path, const std::string& text) {
    return WriteAndClose(CreateFileW((L"\\\\?\\" + Wide(path)).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                         text);
}

bool WriteBigFile(const std::string& path, size_t size, unsigned seed) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // 262144 words of 4 bytes make 1 MiB, so a size of 2.5 MiB is written as two full chunks and a
    // half one.
    std::vector<unsigned> block(1 << 18);
    unsigned value = seed * 2654435761u + 1;
    bool ok = true;
    for (size_t written = 0; ok && written < size;) {
        // The value carries over between blocks, so they don't simply repeat, and the same seed
        // gives the same bytes.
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

std::string ReadFileText(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    // A successful read of zero bytes marks the end. A failed read also stops the loop, returning
    // what came before it.
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD LinksOf(const std::string& path) {
    // Zero access is enough to query the link count and avoids asking for read rights.
    HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool read =
        file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return read ? information.nNumberOfLinks : 0;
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
    // The third field is the weekday, which the conversion ignores, so 14 is the day.
    SYSTEMTIME day = {2001, 3, 0, 14, 12, 0, 0, 0};
    FILETIME time;
    const bool ok = SystemTimeToFileTime(&day, &time) && SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        // Stepping past the newline means a final one adds no empty line: "a\r\n\nb\n" gives "a",
        // "" and "b".
        start = end + 1;
    }
    return lines;
}

std::map<std::string, std::string> ReadRecord(const std::string& path) {
    std::map<std::string, std::string> values;
    for (const std::string& line : SplitLines(ReadFileText(path))) {
        // Only the first equals sign splits, so "a=b=c" stores "b=c" under "a". Lines without one
        // are skipped, and a repeated key keeps its last value.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::string SnapshotOfContent(const std::string& text) {
    // Up to 65535 bytes stay verbatim; from 65536 on, size and checksum stand in for the content.
    if (text.size() < 64 * 1024)
        return text;
    unsigned long long hash = 1469598103934665603ull;
    for (const char ch : text)
        hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    return "size " + std::to_string(text.size()) + " checksum " + std::to_string(hash);
}

// The folder must end in a backslash, because the search pattern is appended to it directly.
Tree Snapshot(const std::string& folder) {
    Tree entries;
    AddSnapshot(folder, "", entries);
    return entries;
}

bool AnyNamed(const std::string& pattern) {
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}
