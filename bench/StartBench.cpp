// Starts launchers the way a user's shortcut does, from another Windows
// program, and prints what each start cost. Usage:
//   start_bench [--box] RUNS LAUNCHER_A LAUNCHER_B [ARGUMENTS]
// runs A and B in turn (B "-": A alone), RUNS times each, and prints one line
// for each run:
//   A|B  wall_ms  exit_lag_ms  cpu_ms  [box_ms]
// wall: from the start of the launcher to its end; exit lag: from the end of
// the main program (which notes it in shared memory) to the launcher's end;
// cpu: the launcher's own processor time. With --box, box: how long the
// update box existed, as another program on the desktop sees it (-1: never
// seen). Only then is it watched: the looks cost the other figures a little.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char kBoxCaption[] = "Automated update";

double Milliseconds(LONGLONG ticks, LONGLONG frequency) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency);
}

double CpuMilliseconds(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return -1;
    const auto value = [](const FILETIME& time) {
        return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(value(kernel) + value(user)) / 10000.0;
}

// Looks every millisecond until the launcher ends: from the first look that
// finds the box to the first that finds it gone (or the launcher's end).
double WatchBox(HANDLE process, LONGLONG frequency) {
    HWND box = nullptr;
    LARGE_INTEGER seen{};
    LARGE_INTEGER gone{};
    while (WaitForSingleObject(process, 1) == WAIT_TIMEOUT) {
        if (box == nullptr) {
            box = FindWindowA(nullptr, kBoxCaption);
            if (box != nullptr)
                QueryPerformanceCounter(&seen);
        } else if (gone.QuadPart == 0 && !IsWindow(box)) {
            QueryPerformanceCounter(&gone);
        }
    }
    if (box == nullptr)
        return -1;
    if (gone.QuadPart == 0)
        QueryPerformanceCounter(&gone);
    return Milliseconds(gone.QuadPart - seen.QuadPart, frequency);
}

bool RunOnce(const char* label, const std::string& launcher, const std::string& arguments,
             bool watchBox, volatile LONGLONG* programEnd, LONGLONG frequency) {
    std::string commandLine = "\"" + launcher + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    *programEnd = 0;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    const double box = watchBox ? WatchBox(process.hProcess, frequency) : 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    QueryPerformanceCounter(&end);
    const double lag = *programEnd != 0 ? Milliseconds(end.QuadPart - *programEnd, frequency) : -1;
    std::printf("%s %.2f %.2f %.2f", label, Milliseconds(end.QuadPart - start.QuadPart, frequency),
                lag, CpuMilliseconds(process.hProcess));
    if (watchBox)
        std::printf(" %.2f", box);
    std::printf("\n");
    std::fflush(stdout);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool watchBox = argc > 1 && std::string(argv[1]) == "--box";
    if (watchBox) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: start_bench [--box] RUNS LAUNCHER_A LAUNCHER_B [ARGUMENTS]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::string arguments;
    for (int i = 4; i < argc; ++i)
        arguments += (i > 4 ? " " : "") + std::string(argv[i]);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8,
                                        "LoaderBenchProgramEnd");
    auto* programEnd =
        static_cast<volatile LONGLONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 8));
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < runs; ++i) {
        if (!RunOnce("A", argv[2], arguments, watchBox, programEnd, frequency.QuadPart))
            return 1;
        if (std::string(argv[3]) != "-" &&
            !RunOnce("B", argv[3], arguments, watchBox, programEnd, frequency.QuadPart))
            return 1;
    }
    return 0;
}
