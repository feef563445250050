#include "settings/PackageSettings.h"

#include "settings/Profile.h"
#include "settings/SettingsFile.h"

#include <windows.h>

namespace {

constexpr unsigned long kVersionIdCapacity = kVersionIdLimit + 1;
constexpr unsigned long kListCapacity = kListValueLimit + 1;

bool Found(const CString& updatePath) {
    return updatePath.IsEmpty() ||
           GetFileAttributesA(PackageSettingsPath(updatePath)) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

CString PackageSettingsPath(const CString& updatePath) {
    return updatePath + kSettingsFileName;
}

PackageSettings ReadPackageSettings(const CString& updatePath) {
    const CString file = PackageSettingsPath(updatePath);
    PackageSettings settings;
    settings.found = Found(updatePath);
    settings.versionId = ReadProfileValue(file, "verid", kNoValue, kVersionIdCapacity);
    settings.files = ReadProfileValue(file, "files", kNoValue, kListCapacity);
    settings.dirs = ReadProfileValue(file, "dirs", kNoValue, kListCapacity);
    settings.skipUnchanged = ReadProfileValue(file, "skipunchanged", "", 2) == "1";
    return settings;
}

CString ReadPackageVersionId(const CString& updatePath) {
    return ReadProfileValue(PackageSettingsPath(updatePath), "verid", kNoValue, kVersionIdCapacity);
}

bool ReadPackageFolderList(const CString& updatePath, CString& dirs) {
    if (!Found(updatePath))
        return false;
    dirs = ReadProfileValue(PackageSettingsPath(updatePath), "dirs", kNoValue, kListCapacity);
    return true;
}

CString FormatPackageSettings(const CString& versionId, const CString& files, const CString& dirs,
                              bool skipUnchanged) {
    return CString("[") + kSettingsSection + "]\r\nverid=" + versionId + "\r\nfiles=" + files +
           "\r\ndirs=" + dirs + "\r\n" + (skipUnchanged ? "skipunchanged=1\r\n" : "");
}
