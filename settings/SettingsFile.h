#pragma once
// What both options.ini files share: their name, their one section, the
// marker a missing value reads as, and the limits the launcher reads them
// with. Only settings/ names a key or reads ini text.

#include "framework/CString.h"
#include "framework/CStringArray.h"

// Both files' name: the installed one beside the launcher, the package one in
// the update folder.
extern const char kSettingsFileName[];
// The section both files keep their keys in.
extern const char kSettingsSection[];
// What a missing "verid", "files" or "dirs" reads as. Equal ids never update,
// so a package whose id reads as this is never applied.
extern const char kNoValue[];
// The longest version id the launcher reads; longer ones are cut to it.
constexpr int kVersionIdLimit = 255;
// The longest list value the launcher reads.
constexpr int kListValueLimit = 1023;

// A key as written, however long; present is false when the file lacks it
// (or the file cannot be read).
struct RawSetting {
    bool present = false;
    CString value;
};
RawSetting ReadRawSetting(const CString& file, const char* key);

// The keys a settings file holds, as written.
CStringArray SettingKeysOf(const CString& file);

// The keys the launcher reads from each file; any other key it ignores.
extern const char* const kInstalledKeys[];
extern const int kInstalledKeyCount;
extern const char* const kPackageKeys[];
extern const int kPackageKeyCount;
