// A stand-in main program for the demonstration: started by the launcher as
// "_prog.exe", it writes down what it received and which version of the
// application it belongs to, then ends.
//
// The report goes to the file named by LOADER_DEMO_OUTPUT, or to
// "received.txt" beside the program.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string ProgramFolder() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    path[MAX_PATH - 1] = '\0';
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string ReadSmallFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(none)";
    char buffer[256];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    std::string text(buffer, read);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::string report = "command line:      " + std::string(GetCommandLineA()) + "\n";
    for (int i = 1; i < __argc; ++i)
        report += "argument " + std::to_string(i) + ":        [" + __argv[i] + "]\n";
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, current);
    report += "current folder:    " + std::string(current) + "\n";
    report += "app version file:  " + ReadSmallFile(ProgramFolder() + "app-version.txt") + "\n";

    char output[MAX_PATH] = "";
    const DWORD n = GetEnvironmentVariableA("LOADER_DEMO_OUTPUT", output, MAX_PATH);
    const std::string target =
        (n > 0 && n < MAX_PATH) ? std::string(output) : ProgramFolder() + "received.txt";
    HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
