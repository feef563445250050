/*
 * Wraps the Windows profile functions for the one section both settings files use. Values are read
 * straight into a string's buffer. Whether a key exists is answered from a list of the section's
 * key names, since a read with a default cannot tell a missing key from one that holds that
 * default.
 */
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
    // Without a length the string ends at the first null, which the read has put within capacity.
    value.ReleaseBuffer();
    return value;
}

// The names are taken once: a key written to the file later is not seen by this object.
ProfileKeys::ProfileKeys(const CString& file) {
    char* buffer = m_names.GetBuffer(static_cast<int>(kKeyNamesCapacity));
    // A null key name asks for the names of all keys in the section, one after another, each ended
    // by a null. With no keys length is 0 and kept is 1: the single null is an empty list.
    const DWORD length =
        GetPrivateProfileStringA(kSettingsSection, nullptr, "", buffer, kKeyNamesCapacity, file);
    // Each name keeps its null; the string's own ends the list. A list cut at
    // the capacity ends in a whole name all the same.
    const DWORD kept = length < kKeyNamesCapacity - 1 ? length + 1 : kKeyNamesCapacity - 1;
    buffer[kept - 1] = '\0';
    m_names.ReleaseBuffer(static_cast<int>(kept));
}

bool ProfileKeys::Has(const char* key) const {
    const char* names = m_names.GetString();
    // Steps over a name and its null to the next; an empty name marks the end of the list.
    for (const char* name = names; *name != '\0'; name += lstrlenA(name) + 1) {
        if (lstrcmpiA(name, key) == 0)
            return true;
    }
    return false;
}

CStringArray ProfileKeys::Names() const {
    CStringArray names;
    for (const char* name = m_names.GetString(); *name != '\0'; name += lstrlenA(name) + 1)
        names.Add(name);
    return names;
}

bool HasProfileKey(const CString& file, const char* key) {
    return ProfileKeys(file).Has(key);
}

bool WriteProfileValue(const CString& file, const char* key, const CString& value) {
    return WritePrivateProfileStringA(kSettingsSection, key, value, file) != FALSE;
}

void ReadOptionalValue(const CString& file, const ProfileKeys& keys, const char* key,
                       unsigned long capacity, bool& present, CString& value) {
    // When the key is missing, value keeps what the caller had in it.
    present = keys.Has(key);
    if (present)
        value = ReadProfileValue(file, key, "", capacity);
}
