/*
 * Reads and writes the settings through the platform's profile functions and keeps nothing between
 * calls. A package read takes two steps: ReadUpdatePath gets the update folder from the installed
 * file, then the matching At function reads the package file there. ReadKeptSettings and
 * RestoreKeptSettings belong on either side of a replacement of the installed file: the first must
 * run before it, while the old values can still be read, the second after it.
 */
#include "settings/UpdateSettings.h"

#include "system/PathStrings.h"

#include <windows.h>

namespace {

const char kSection[] = "update";
const char* const kSettingsName = kSettingsFileName;
const char kMissing[] = "none";

// The capacities count the terminating zero: 256 leaves 255 characters for an id, equal to
// kVersionIdLimit, and 1024 leaves 1023 for a list, equal to kListValueLimit.
constexpr DWORD kUpdatePathCapacity = 260;
constexpr DWORD kVersionIdCapacity = 256;
constexpr DWORD kListCapacity = 1024;
constexpr DWORD kLogCapacity = 1024;
constexpr DWORD kKeyNamesCapacity = 32768;

// The profile functions tell a missing key only by listing the section's keys.
bool HasKey(const CString& file, const char* key) {
    CString names;
    char* buffer = names.GetBuffer(static_cast<int>(kKeyNamesCapacity));
    // With a null key name the call returns the names of the section's keys, one after another,
    // each ended by a zero.
    const DWORD length =
        GetPrivateProfileStringA(kSection, nullptr, "", buffer, kKeyNamesCapacity, file);
    for (DWORD at = 0; at < length && buffer[at] != '\0';) {
        const char* name = buffer + at;
        // Compared without regard to case, as the profile functions themselves match keys.
        if (lstrcmpiA(name, key) == 0)
            return true;
        // Steps over the name and its zero: after "verid" at 0 the next name starts at 6.
        at += static_cast<DWORD>(lstrlenA(name)) + 1;
    }
    return false;
}

CString ReadSetting(const CString& file, const char* key, const char* defaultValue,
                    DWORD capacity) {
    CString value;
    char* buffer = value.GetBuffer(static_cast<int>(capacity));
    GetPrivateProfileStringA(kSection, key, defaultValue, buffer, capacity, file);
    // The platform wrote straight into the buffer, so the string has to take its length from the
    // terminating zero.
    value.ReleaseBuffer();
    return value;
}

} // namespace

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be visible in this file alone.
const char kSettingsFileName[] = "options.ini";

CString InstalledSettingsPath(const CString& launcherFolder) {
    return JoinPath(launcherFolder, kSettingsName);
}

CString ReadUpdatePath(const CString& installedSettings) {
    const CString path = ReadSetting(installedSettings, "updatepath", "", kUpdatePathCapacity);
    // An empty value stays empty, so that PackageSettingsReachable can still tell that no folder
    // is set.
    return path.IsEmpty() ? path : AddTrailingBackslash(path);
}

CString ReadInstalledVersionId(const CString& installedSettings) {
    return ReadSetting(installedSettings, "verid", kMissing, kVersionIdCapacity);
}

CString ReadPackageVersionId(const CString& installedSettings) {
    return ReadPackageVersionIdAt(ReadUpdatePath(installedSettings));
}

CString ReadPackageFileList(const CString& installedSettings) {
    return ReadPackageFileListAt(ReadUpdatePath(installedSettings));
}

CString ReadPackageFolderList(const CString& installedSettings) {
    return ReadPackageFolderListAt(ReadUpdatePath(installedSettings));
}

void WriteInstalledVersionId(const CString& installedSettings, const CString& versionId) {
    WritePrivateProfileStringA(kSection, "verid", versionId, installedSettings);
}

bool PackageSettingsReachable(const CString& installedSettings) {
    const CString updatePath = ReadUpdatePath(installedSettings);
    return updatePath.IsEmpty() ||
           GetFileAttributesA(updatePath + kSettingsName) != INVALID_FILE_ATTRIBUTES;
}

bool ReadPackageSkipUnchanged(const CString& installedSettings) {
    return ReadPackageSkipUnchangedAt(ReadUpdatePath(installedSettings));
}

// An empty update path leaves the bare name, which the profile functions look
// for in their own default folder.
CString ReadPackageVersionIdAt(const CString& updatePath) {
    return ReadSetting(updatePath + kSettingsName, "verid", kMissing, kVersionIdCapacity);
}

CString ReadPackageFileListAt(const CString& updatePath) {
    return ReadSetting(updatePath + kSettingsName, "files", kMissing, kListCapacity);
}

CString ReadPackageFolderListAt(const CString& updatePath) {
    return ReadSetting(updatePath + kSettingsName, "dirs", kMissing, kListCapacity);
}

bool ReadPackageSkipUnchangedAt(const CString& updatePath) {
    return ReadSetting(updatePath + kSettingsName, "skipunchanged", "", 2) == "1";
}

CString ReadPublicKeySetting(const CString& installedSettings) {
    return ReadSetting(installedSettings, "publickey", "", kLogCapacity);
}

CString ReadLogSetting(const CString& installedSettings) {
    return ReadSetting(installedSettings, "log", "", kLogCapacity);
}

KeptSettings ReadKeptSettings(const CString& installedSettings) {
    KeptSettings kept;
    kept.hasUpdatePath = HasKey(installedSettings, "updatepath");
    // Read directly and not through ReadUpdatePath, which would add a backslash that the file may
    // not have.
    if (kept.hasUpdatePath)
        kept.updatePath = ReadSetting(installedSettings, "updatepath", "", kUpdatePathCapacity);
    kept.hasLog = HasKey(installedSettings, "log");
    if (kept.hasLog)
        kept.log = ReadLogSetting(installedSettings);
    return kept;
}

void RestoreKeptSettings(const CString& installedSettings, const KeptSettings& kept) {
    // The presence flag, not the text, decides: a key that was there with an empty value is
    // written back too, while one that was never there is not added.
    if (kept.hasUpdatePath && !HasKey(installedSettings, "updatepath"))
        WritePrivateProfileStringA(kSection, "updatepath", kept.updatePath, installedSettings);
    if (kept.hasLog && !HasKey(installedSettings, "log"))
        WritePrivateProfileStringA(kSection, "log", kept.log, installedSettings);
}
