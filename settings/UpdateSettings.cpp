#include "settings/UpdateSettings.h"

#include "framework/PathStrings.h"

#include <windows.h>

namespace {

const char kSection[] = "update";
const char kSettingsName[] = "options.ini";
const char kMissing[] = "none";

constexpr DWORD kUpdatePathCapacity = 260;
constexpr DWORD kVersionIdCapacity = 256;
constexpr DWORD kListCapacity = 1024;

// An empty update path leaves the bare name, which the profile functions look
// for in their own default folder.
CString PackageSettingsPath(const CString& installedSettings) {
    return ReadUpdatePath(installedSettings) + kSettingsName;
}

CString ReadSetting(const CString& file, const char* key, const char* defaultValue,
                    DWORD capacity) {
    CString value;
    char* buffer = value.GetBuffer(static_cast<int>(capacity));
    GetPrivateProfileStringA(kSection, key, defaultValue, buffer, capacity, file);
    value.ReleaseBuffer();
    return value;
}

} // namespace

CString InstalledSettingsPath(const CString& launcherFolder) {
    return JoinPath(launcherFolder, kSettingsName);
}

CString ReadUpdatePath(const CString& installedSettings) {
    const CString path = ReadSetting(installedSettings, "updatepath", "", kUpdatePathCapacity);
    return path.IsEmpty() ? path : AddTrailingBackslash(path);
}

CString ReadInstalledVersionId(const CString& installedSettings) {
    return ReadSetting(installedSettings, "verid", kMissing, kVersionIdCapacity);
}

CString ReadPackageVersionId(const CString& installedSettings) {
    return ReadSetting(PackageSettingsPath(installedSettings), "verid", kMissing,
                       kVersionIdCapacity);
}

CString ReadPackageFileList(const CString& installedSettings) {
    return ReadSetting(PackageSettingsPath(installedSettings), "files", kMissing, kListCapacity);
}

CString ReadPackageFolderList(const CString& installedSettings) {
    return ReadSetting(PackageSettingsPath(installedSettings), "dirs", kMissing, kListCapacity);
}

void WriteInstalledVersionId(const CString& installedSettings, const CString& versionId) {
    WritePrivateProfileStringA(kSection, "verid", versionId, installedSettings);
}
