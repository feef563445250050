// Copies one folder tree with the update's copy engine and prints how long
// the copy took. Usage: copy_bench SOURCE_FOLDER TARGET_FOLDER
#include "framework/SystemCodePage.h"
#include "framework/ModulePath.h"
#include "update/CopyEngine.h"
#include "update/DiskActions.h"

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy_bench SOURCE_FOLDER TARGET_FOLDER\n");
        return 2;
    }
    UseSystemCodePageForSearches();
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    DiskActions actions(GetModulePath());
    CopyReport report;
    CopyWalk walk{actions, report};
    CopyFolderTree(argv[1], argv[2], walk);
    QueryPerformanceCounter(&end);
    std::printf("%.3f\n", static_cast<double>(end.QuadPart - start.QuadPart) /
                              static_cast<double>(frequency.QuadPart));
    return 0;
}
