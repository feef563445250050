#include "settings/UpdateSettings.h"

#include "settings/ModulePath.h"
#include "settings/PathStrings.h"

#include <windows.h>

namespace {

const char kSection[] = "update";
const char kSettingsName[] = "options.ini";
const char kMissing[] = "none";

constexpr DWORD kUpdatePathCapacity = 260;
constexpr DWORD kVersionIdCapacity = 256;
constexpr DWORD kListCapacity = 1024;

CString InstalledSettingsPath() {
    CString modulePath;
    return MakeModulePath(modulePath, kSettingsName);
}

// An empty update path leaves the bare name, which the profile functions look
// for in their own default folder.
CString PackageSettingsPath() {
    return ReadUpdatePath() + kSettingsName;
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

CString ReadUpdatePath() {
    const CString path =
        ReadSetting(InstalledSettingsPath(), "updatepath", "", kUpdatePathCapacity);
    return path.IsEmpty() ? path : AddTrailingBackslash(path);
}

CString ReadInstalledVersionId() {
    return ReadSetting(InstalledSettingsPath(), "verid", kMissing, kVersionIdCapacity);
}

CString ReadPackageVersionId() {
    return ReadSetting(PackageSettingsPath(), "verid", kMissing, kVersionIdCapacity);
}

CString ReadPackageFileList() {
    return ReadSetting(PackageSettingsPath(), "files", kMissing, kListCapacity);
}

CString ReadPackageFolderList() {
    return ReadSetting(PackageSettingsPath(), "dirs", kMissing, kListCapacity);
}

void WriteInstalledVersionId(const CString& versionId) {
    WritePrivateProfileStringA(kSection, "verid", versionId, InstalledSettingsPath());
}
