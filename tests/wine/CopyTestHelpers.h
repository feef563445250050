#pragma once
// What the copy tests compare: a folder's whole content as one value, and the
// checks that tell whether the machine behaves as Windows does for a user.

#include "tests/wine/TestFolders.h"
#include "update/CopyRules.h"

#include <map>
#include <string>

// Relative path -> content for every file below folder; folders map to "<dir>".
// Links are listed as "<link>" and not followed.
inline void AddSnapshot(const std::string& folder, const std::string& relative,
                        std::map<std::string, std::string>& entries) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + relative + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            entries[relative + name] = "<link>";
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entries[relative + name + "\\"] = "<dir>";
            AddSnapshot(folder, relative + name + "\\", entries);
        } else {
            entries[relative + name] = ReadFileText(folder + relative + name);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// folder ends in a backslash.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    AddSnapshot(folder, "", entries);
    return entries;
}

// For fixtures beyond the 260-byte limit of the ANSI calls.
inline bool WriteLongFileText(const std::string& path, const std::string& text) {
    return WriteAndClose(CreateFileW((L"\\\\?\\" + Wide(path)).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                         text);
}

inline DWORD Attributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

inline FILETIME LastWrite(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// Wine enforces the read-only attribute only for users other than root; the
// read-only cases mean something only where a plain copy onto such a file fails.
inline bool ReadOnlyIsEnforced(const std::string& folder) {
    const std::string source = folder + "read-only probe source";
    const std::string target = folder + "read-only probe target";
    WriteFileText(source, "new");
    WriteFileText(target, "old");
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    const bool refused = !CopyFileA(source.c_str(), target.c_str(), FALSE);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(source.c_str());
    DeleteFileA(target.c_str());
    return refused;
}

#define ASSERT_READ_ONLY_ENFORCED(folder)                                                          \
    ASSERT_TRUE(ReadOnlyIsEnforced(folder))                                                        \
        << "read-only files are writable here (Wine as root?); run as an unprivileged user"

// True when folder (ending in a backslash) holds a temporary copy of any launcher.
inline bool HasTempCopies(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do {
        found = found || IsCopyTempName(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return found;
}
