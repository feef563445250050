#include "settings/Profile.h"

#include "settings/SettingsFile.h"

#include <windows.h>

namespace {

constexpr DWORD kKeyNamesCapacity = 32768;

} // namespace

CString ReadProfileValue(const CString& file, const char* key, const char* defaultValue,
                         unsigned long capacity) {
    CString value;
    char* buffer = value.GetBuffer(static_cast<int>(capacity));
    GetPrivateProfileStringA(kSettingsSection, key, defaultValue, buffer, capacity, file);
    value.ReleaseBuffer();
    return value;
}

bool HasProfileKey(const CString& file, const char* key) {
    CString names;
    char* buffer = names.GetBuffer(static_cast<int>(kKeyNamesCapacity));
    const DWORD length =
        GetPrivateProfileStringA(kSettingsSection, nullptr, "", buffer, kKeyNamesCapacity, file);
    for (DWORD at = 0; at < length && buffer[at] != '\0';) {
        const char* name = buffer + at;
        if (lstrcmpiA(name, key) == 0)
            return true;
        at += static_cast<DWORD>(lstrlenA(name)) + 1;
    }
    return false;
}

bool WriteProfileValue(const CString& file, const char* key, const CString& value) {
    return WritePrivateProfileStringA(kSettingsSection, key, value, file) != FALSE;
}
