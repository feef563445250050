// The main program of the start benchmark: a GUI program that notes, in the
// shared memory the benchmark names, the moment it ends, and can first stay
// a while (LOADER_BENCH_STAY_MS) so the launcher's waiting can be measured.
// With LOADER_BENCH_STARTED (a path) it makes that file as it starts, so that
// a script changes what the launcher's wait must meet only once it waits.
#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char marker[MAX_PATH] = "";
    const DWORD length = GetEnvironmentVariableA("LOADER_BENCH_STARTED", marker, sizeof(marker));
    if (length > 0 && length < sizeof(marker)) {
        const HANDLE file =
            CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    char value[32] = "";
    if (GetEnvironmentVariableA("LOADER_BENCH_STAY_MS", value, sizeof(value)) > 0)
        Sleep(static_cast<DWORD>(std::strtoul(value, nullptr, 10)));
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "LoaderBenchProgramEnd");
    if (mapping != nullptr) {
        auto* end = static_cast<LONGLONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 8));
        if (end != nullptr) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            *end = now.QuadPart;
            UnmapViewOfFile(end);
        }
        CloseHandle(mapping);
    }
    return 0;
}
