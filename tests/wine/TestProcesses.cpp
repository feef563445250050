/*
 * Starts programs, waits for their end and drives Unix tools under Wine. StartProgram and
 * StartWithOutput return a process handle, which FinishProcess waits on and closes; RunWithOutput
 * joins the two steps. A Unix program is judged by its effect instead: RunUnix translates the
 * paths, starts it and polls a condition. The link functions and UnixLinkSet build on that,
 * passing the check that shows a link made or gone.
 */
#include "tests/wine/TestProcesses.h"

#include "tests/wine/TestFolders.h"

#include <cstdio>

HANDLE StartProgram(const std::string& commandLine, const std::string& currentFolder, DWORD flags,
                    WORD show) {
    std::string writable = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &writable[0], nullptr, nullptr, FALSE, flags, nullptr,
                        currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", commandLine.c_str(), GetLastError());
        return nullptr;
    }
    // Closing the thread handle does not stop the program; the process handle is the caller's to
    // close.
    CloseHandle(process.hThread);
    return process.hProcess;
}

DWORD FinishProcess(HANDLE process, DWORD timeoutMs) {
    DWORD code = kNoExitCode;
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process, kNoExitCode);
        // TerminateProcess returns before the process is gone; the wait lets it release its files.
        // The code stays kNoExitCode.
        WaitForSingleObject(process, 10000);
    } else
        GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

HANDLE StartWithOutput(const std::string& commandLine, const std::string& outputFile) {
    // The child gets the output handle only if it is inheritable and CreateProcessA is told to
    // pass handles on, hence TRUE in both places.
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof(inherited);
    inherited.bInheritHandle = TRUE;
    HANDLE output = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot create %s: error %lu\n", outputFile.c_str(), GetLastError());
        return nullptr;
    }
    std::string writable = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, &writable[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    // Read before CloseHandle, which may change the last error. The child has its own copy of the
    // output handle and keeps writing.
    const DWORD error = GetLastError();
    CloseHandle(output);
    if (!started) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", commandLine.c_str(), error);
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

DWORD RunWithOutput(const std::string& commandLine, const std::string& outputFile,
                    DWORD timeoutMs) {
    HANDLE process = StartWithOutput(commandLine, outputFile);
    return process != nullptr ? FinishProcess(process, timeoutMs) : kNoExitCode;
}

bool HaveDisplay() {
    char display[256];
    const DWORD n = GetEnvironmentVariableA("DISPLAY", display, sizeof(display));
    // An unset variable gives 0; a value too long for the buffer gives the size needed, 257 for
    // 256 characters, and counts as no display.
    return n > 0 && n < sizeof(display);
}

bool RunUnix(const char* program, const std::string& first, const std::string& second,
             const std::function<bool()>& done) {
    using UnixFileName = char*(CDECL*)(const WCHAR*);
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    // Wine's kernel32 exports this function and that of Windows does not, so null means there is
    // no Wine.
    if (unixFileName == nullptr)
        return false;
    std::string commandLine = program;
    for (const std::string& path : {first, second}) {
        if (path.empty())
            continue;
        char* unixPath = unixFileName(Wide(path).c_str());
        if (unixPath == nullptr)
            return false;
        commandLine += std::string(" \"") + unixPath + "\"";
        HeapFree(GetProcessHeap(), 0, unixPath);
    }
    // Wine gives a started Unix program no process handle.
    if (HANDLE process = StartProgram(commandLine))
        CloseHandle(process);
    // Up to 1000 looks 10 ms apart; the one after the loop catches a change during the last sleep.
    // done() is asked again after it held, so it must be repeatable.
    for (int waited = 0; waited < 10000 && !done(); waited += 10)
        Sleep(10);
    return done();
}

bool IsLinkPath(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool MakeUnixLink(const std::string& link, const std::string& target) {
    return RunUnix("/bin/ln -s", target, link, [&] { return IsLinkPath(link); });
}

bool RemoveUnixLink(const std::string& link) {
    return RunUnix("/bin/rm", link, "", [&] { return !IsLinkPath(link); });
}

bool AwaitThat(const std::function<bool()>& done, DWORD timeoutMs) {
    // Only the sleeps are counted, so a slow done() stretches the wait. A timeout of 25 looks at
    // 0, 10 and 20, then once more at the end.
    for (DWORD waited = 0; waited < timeoutMs; waited += 10) {
        if (done())
            return true;
        Sleep(10);
    }
    return done();
}

namespace {

std::string WithoutTrailingBackslash(const std::string& path) {
    return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

} // namespace

bool UnixLinkSet::Make(const std::string& link, const std::string& target) {
    const std::string bare = WithoutTrailingBackslash(link);
    // A linked file shows as the file itself, so the check is for presence, not the reparse-point
    // attribute. The name must be free beforehand, or the check holds at once.
    if (!RunUnix("/bin/ln -s", WithoutTrailingBackslash(target), bare,
                 [&] { return GetFileAttributesA(bare.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        return false;
    m_links.push_back(bare);
    return true;
}

void UnixLinkSet::Clear() {
    for (const std::string& link : m_links)
        RunUnix("/bin/rm", link, "",
                [&] { return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
    // Emptied so that the destructor finds nothing left to remove after an explicit Clear.
    m_links.clear();
}
