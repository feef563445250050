// Stands in for a DLL that an attacker plants beside the launcher: when a
// process loads it, it writes a marker, named after the file it was loaded
// as, into the folder that LOADER_PLANT_MARKERS names, and nothing else.
#include <windows.h>

#include <cstring>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    char folder[MAX_PATH] = "";
    const DWORD length = GetEnvironmentVariableA("LOADER_PLANT_MARKERS", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 1)
        return TRUE;
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, MAX_PATH);
    const char* name = std::strrchr(path, '\\');
    name = name != nullptr ? name + 1 : path;
    char marker[2 * MAX_PATH] = "";
    std::strcpy(marker, folder);
    std::strcat(marker, "\\");
    std::strcat(marker, name);
    std::strcat(marker, ".loaded");
    HANDLE file = CreateFileA(marker, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, path, static_cast<DWORD>(std::strlen(path)), &written, nullptr);
        CloseHandle(file);
    }
    return TRUE;
}
