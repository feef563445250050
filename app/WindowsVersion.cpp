/*
 * Reads the running system's version record and leaves the decision to MatchesWindowsVersion.
 */
#include "app/WindowsVersion.h"

static_assert(VER_PLATFORM_WIN32_NT == kPlatformNt, "platform id");
#ifndef _WIN64
static_assert(sizeof(OSVERSIONINFOA) == 148, "version record as the 32-bit system expects it");
#endif

BOOL IsWindowsVersion(int flags) {
    OSVERSIONINFOA info{};
    // GetVersionExA fails unless the record's size is set first.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info))
        return FALSE;
    return MatchesWindowsVersion(flags, info.dwPlatformId, info.dwMajorVersion) ? TRUE : FALSE;
}
