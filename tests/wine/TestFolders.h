#pragma once
// Folders for the Windows tests: temporary ones that clean up after
// themselves, the folder the test programs were built into, and the
// conversions between the ANSI code page and UTF-16 for names.

#include <windows.h>

#include <string>

// The folder of the running test program, with a trailing backslash; the
// launcher and the probe are built beside it.
std::string BuildFolder();

// A fresh folder under the temporary folder whose name has blanks in it:
// label, a number of its own, suffix. Removed with everything inside when the
// object goes. Label and suffix may hold characters of the ANSI code page.
class TempFolder {
public:
    explicit TempFolder(const std::string& label = "loader test", const std::string& suffix = "");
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

// ANSI code page text as UTF-16, and back.
std::wstring Wide(const std::string& text);
std::string Ansi(const std::wstring& text);

// A Unix path as Wine shows it (Z:\...), with a trailing backslash when asked.
std::string WindowsPathOfUnixPath(const std::string& unixPath, bool trailingBackslash);
