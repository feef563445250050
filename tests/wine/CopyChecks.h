#pragma once
// What the copy tests run the engine with, and check beyond a folder's
// content: attributes, left-over temporary copies, and whether the machine
// enforces read-only files as Windows does for a standard user.

#include "tests/wine/TestFiles.h"
#include "tests/wine/TestFolders.h"
#include "system/ModulePath.h"
#include "update/copy/CopyRules.h"
#include "update/copy/DiskActions.h"

#include <string>

// The engine's actions on the disk with a report of their own, as the update
// run uses them; DiskCopy().Walk() serves one call.
class DiskCopy {
public:
    explicit DiskCopy(const DiskOptions& options = {}) : m_actions(GetModulePath(), options) {}
    DiskCopy(const DiskCopy&) = delete;
    DiskCopy& operator=(const DiskCopy&) = delete;
    CopyWalk& Walk() { return m_walk; }
    const CopyReport& Report() const { return m_report; }

private:
    DiskActions m_actions;
    CopyReport m_report;
    CopyWalk m_walk{m_actions, m_report};
};

inline DWORD Attributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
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

// True when folder (ending in a backslash) or any folder below it holds a
// temporary copy of any launcher.
inline bool HasTempCopies(const std::string& folder) {
    for (const auto& entry : Snapshot(folder)) {
        const size_t slash = entry.first.find_last_of('\\');
        if (IsCopyTempName(entry.first.substr(slash == std::string::npos ? 0 : slash + 1).c_str()))
            return true;
    }
    return false;
}
