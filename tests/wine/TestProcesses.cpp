#include "tests/wine/TestProcesses.h"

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
                        &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

DWORD FinishProcess(HANDLE process, DWORD timeoutMs) {
    DWORD code = kNoExitCode;
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process, kNoExitCode);
        WaitForSingleObject(process, 10000);
    } else
        GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}
