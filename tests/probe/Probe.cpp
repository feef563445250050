// Stands in for "_prog.exe" in the tests: records what it received and how it
// was started (its own priority class, and whether the launcher's update box
// still shows), can sleep, and ends with the exit code it is told.
//
// Environment (inherited through the launcher):
//   LOADER_PROBE_RECORD  file that receives the record (appended, key=value lines)
//   LOADER_PROBE_SLEEP_MS  milliseconds to stay alive (default 0)
//   LOADER_PROBE_EXIT_CODE exit code (default 0)
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name) {
    char value[1024];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof(value));
    return (n > 0 && n < sizeof(value)) ? std::string(value, n) : std::string();
}

void Append(const std::string& path, const std::string& line) {
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

DWORD ParentProcessId() {
    const DWORD self = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof(entry);
    DWORD parent = 0;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

DWORD ParentPriorityClass() {
    HANDLE parent = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, ParentProcessId());
    if (parent == nullptr)
        return 0;
    const DWORD priority = GetPriorityClass(parent);
    CloseHandle(parent);
    return priority;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::string record = Env("LOADER_PROBE_RECORD");
    const DWORD sleepMs = std::strtoul(Env("LOADER_PROBE_SLEEP_MS").c_str(), nullptr, 10);
    const int exitCode = std::atoi(Env("LOADER_PROBE_EXIT_CODE").c_str());

    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);

    Append(record, std::string("commandline=") + GetCommandLineA());
    Append(record, std::string("currentdir=") + folder);
    Append(record, "startflags=" + std::to_string(startup.dwFlags));
    Append(record, "showwindow=" + std::to_string(startup.wShowWindow));
    // The launcher's progress box must be gone before the main program starts.
    const bool updateBox = FindWindowA(nullptr, "Automated update") != nullptr;
    Append(record, std::string("updatebox=") + (updateBox ? "1" : "0"));
    // A launcher that lowered its own priority before the start hands the
    // lower class on to the program.
    Append(record, "priority=" + std::to_string(GetPriorityClass(GetCurrentProcess())));
    Append(record, "started=1");

    if (sleepMs > 0) {
        // The launcher lowers its priority just after the start; look once it had time to.
        const DWORD settle = sleepMs < 500 ? sleepMs / 2 : 250;
        Sleep(settle);
        Append(record, "parentpriority=" + std::to_string(ParentPriorityClass()));
        Sleep(sleepMs - settle);
    }
    Append(record, "ended=" + std::to_string(exitCode));
    return exitCode;
}
