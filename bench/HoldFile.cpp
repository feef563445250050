// Holds a file open as a scanner does with a file that just arrived: read
// access, read sharing only, for a number of milliseconds. Usage:
//   hold_file PATH MS MARKER
// MARKER is created once PATH is held, so that a script starts what the hold
// must meet only then.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const HANDLE file =
        CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const HANDLE marker =
        CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marker != INVALID_HANDLE_VALUE)
        CloseHandle(marker);
    Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
    CloseHandle(file);
    return 0;
}
