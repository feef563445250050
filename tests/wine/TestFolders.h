#pragma once
// Helpers for the Windows tests: temporary folders that clean up after
// themselves, small files, and the folder the test programs were built into.

#include <windows.h>

#include <map>
#include <string>

// The folder of the running test program, with a trailing backslash; the
// launcher and the probe are built beside it.
std::string BuildFolder();

// A fresh folder under the temporary folder whose name has blanks in it;
// removed with everything inside when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& label = "loader test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With a trailing backslash.
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// Removes a file or a folder with everything in it. Under Wine a link to a
// folder looks like a plain folder and is followed: remove links first.
void RemoveTree(const std::string& path);
std::wstring Wide(const std::string& text);
bool WriteFileText(const std::string& path, const std::string& text);
// Writes text to a file opened for writing (failure when the handle is
// invalid) and closes it.
bool WriteAndClose(HANDLE file, const std::string& text);
// Empty when the file cannot be read.
std::string ReadFileText(const std::string& path);
bool FileExists(const std::string& path);

// What a process that never ended in time is reported with.
const DWORD kNoExitCode = 0xDEADu;

// The process's exit code once it has ended; killed and kNoExitCode after
// timeoutMs. Closes the handle.
DWORD FinishProcess(HANDLE process, DWORD timeoutMs);

// The record of the probe or the box watcher: key=value lines.
std::map<std::string, std::string> ReadRecord(const std::string& path);
