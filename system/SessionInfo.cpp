/*
 * Asks Windows for the computer name, the user name and the free disk space, with "?" or 0
 * standing in for a failed answer, and turns a path setting into one based on a folder.
 */
#include "system/SessionInfo.h"

#include "system/PathStrings.h"

#include <windows.h>

CString ComputerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof(name);
    return GetComputerNameA(name, &size) ? CString(name) : CString("?");
}

CString UserName() {
    char name[257] = "";
    DWORD size = sizeof(name);
    return GetUserNameA(name, &size) ? CString(name) : CString("?");
}

unsigned long long FreeMegabytes(const CString& folder) {
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr))
        return 0;
    return available.QuadPart / (1024 * 1024);
}

CString ExpandedSettingPath(const CString& setting, const CString& folder) {
    if (setting.IsEmpty())
        return setting;
    char expanded[MAX_PATH * 4];
    // The returned length counts the terminating zero, so a length equal to the buffer's size
    // still fits; on 0 or more, the setting is used unexpanded.
    const DWORD length = ExpandEnvironmentStringsA(setting, expanded, sizeof(expanded));
    return ResolveAgainst(folder,
                          length > 0 && length <= sizeof(expanded) ? CString(expanded) : setting);
}
