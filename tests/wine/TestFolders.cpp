/*
 * Makes uniquely named temporary folders, deletes folder trees and converts names between the ANSI
 * code page and UTF-16. A TempFolder clears its path and creates it when constructed, then hands
 * the same path to RemoveTree when it goes. RemoveTree widens the path with Wide and passes it to
 * a recursive helper, which empties a folder before removing it.
 */
#include "tests/wine/TestFolders.h"

#include <atomic>

std::string BuildFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    // Keeps the backslash: "C:\t\a.exe" gives "C:\t\".
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

TempFolder::TempFolder(const std::string& label, const std::string& suffix) {
    static std::atomic<int> counter{0};
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The counter tells apart folders made by one process within the same tick, as in "loader test
    // 312-90500-0\".
    m_path = std::string(temp) + label + " " + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(GetTickCount()) + "-" + std::to_string(counter++) + suffix + "\\";
    RemoveTree(m_path);
    CreateDirectoryA(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    RemoveTree(m_path);
}

namespace {

// Long form, so that trees deeper than 260 characters are removed too.
void RemoveTreeW(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // Windows refuses to delete a read-only file, so the attribute goes first.
    SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    // Where the platform marks a link as one, it is removed, not followed.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name != L"." && name != L"..")
                    RemoveTreeW(path + L"\\" + name);
            } while (FindNextFileW(find, &data));
            // An open search handle could keep the folder from being removed below.
            FindClose(find);
        }
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
    else
        DeleteFileW(path.c_str());
}

} // namespace

std::wstring Wide(const std::string& text) {
    // One unit per byte is room enough; the resize below cuts to what was converted, and a failed
    // conversion gives an empty string.
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      &wide[0], static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return wide;
}

std::string Ansi(const std::wstring& text) {
    std::string bytes(text.size() * 2, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      &bytes[0], static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

void RemoveTree(const std::string& path) {
    std::string folder = path;
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    // The prefix lifts the length limit but also turns off the resolving of relative paths, so a
    // path without a drive goes without it.
    const bool drivePath = folder.size() > 2 && folder[1] == ':';
    RemoveTreeW(Wide(drivePath ? "\\\\?\\" + folder : folder));
}

std::string WindowsPathOfUnixPath(const std::string& unixPath, bool trailingBackslash) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // "/" has become "Z:\" and gets no second backslash.
    if (trailingBackslash && path.back() != '\\')
        path += '\\';
    return path;
}
