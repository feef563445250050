/*
 * Holds the names both settings files are read by, and reads keys raw, by whatever name the caller
 * gives. The raw reads keep a missing key apart from an empty one.
 */
#include "settings/SettingsFile.h"

#include "settings/Profile.h"

const char kSettingsFileName[] = "options.ini";
const char kSettingsSection[] = "update";
const char kNoValue[] = "none";

// The two lists share only "verid"; "ring" here and "rings" below are different keys.
const char* const kInstalledKeys[] = {"updatepath", "verid",    "publickey", "product",
                                      "log",        "status",   "ring",      "sequence",
                                      "signedhash", "prefetch", "webtimeout"};
// Taken from the array itself, so a key added to the list is counted without a change here.
const int kInstalledKeyCount = static_cast<int>(sizeof(kInstalledKeys) / sizeof(kInstalledKeys[0]));
const char* const kPackageKeys[] = {"verid", "files",   "dirs",     "skipunchanged",
                                    "rings", "rollout", "required", "prune"};
const int kPackageKeyCount = static_cast<int>(sizeof(kPackageKeys) / sizeof(kPackageKeys[0]));

RawSetting ReadRawSetting(const CString& file, const char* key) {
    RawSetting setting;
    // Asked first because the read below gives an empty string for a missing key as well as for an
    // empty one.
    setting.present = HasProfileKey(file, key);
    if (setting.present)
        setting.value = ReadProfileValue(file, key, "", kRawValueCapacity);
    return setting;
}

CStringArray SettingKeysOf(const CString& file) {
    return ProfileKeys(file).Names();
}
