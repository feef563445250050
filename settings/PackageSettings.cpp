/*
 * Turns the options.ini of an update folder into a PackageSettings value, and such a value back
 * into the text of a file. Reading goes key by key through the profile functions, with kNoValue
 * standing in for a missing id or list. The two narrower reads use the same path, default and
 * capacity as the full one, so what they return can be compared with its fields.
 */
#include "settings/PackageSettings.h"

#include "settings/Profile.h"
#include "settings/SettingsFile.h"

#include <windows.h>

namespace {

// One byte more than the limit, as the capacity counts the ending null: a value of exactly the
// limit is read whole.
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
    // Room for more than one character, so that "10" arrives as "10" and does not pass for "1".
    settings.required = ReadProfileValue(file, "required", "", 8) == "1";
    settings.prune = ReadProfileValue(file, "prune", "", 2) == "1";
    // Listed once for both optional keys; the list is what tells an empty "rings" from a missing
    // one.
    const ProfileKeys keys(file);
    ReadOptionalValue(file, keys, "rings", kListCapacity, settings.hasRings, settings.rings);
    ReadOptionalValue(file, keys, "rollout", kListCapacity, settings.hasRollout, settings.rollout);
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

CString FormatPackageSettings(const PackageSettings& settings) {
    // The id and both lists are written even when they hold kNoValue, which reads back as the same
    // value.
    CString text = CString("[") + kSettingsSection + "]\r\nverid=" + settings.versionId +
                   "\r\nfiles=" + settings.files + "\r\ndirs=" + settings.dirs + "\r\n";
    if (settings.skipUnchanged)
        text += "skipunchanged=1\r\n";
    if (settings.prune)
        text += "prune=1\r\n";
    if (settings.hasRings)
        text += "rings=" + settings.rings + "\r\n";
    if (settings.hasRollout)
        text += "rollout=" + settings.rollout + "\r\n";
    if (settings.required)
        text += "required=1\r\n";
    return text;
}
