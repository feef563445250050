#include "settings/InstalledSettings.h"

#include "settings/Profile.h"
#include "settings/SettingsFile.h"
#include "system/PathStrings.h"

namespace {

constexpr unsigned long kUpdatePathCapacity = 260;
constexpr unsigned long kVersionIdCapacity = kVersionIdLimit + 1;
constexpr unsigned long kTextCapacity = 1024;

} // namespace

CString InstalledSettingsPath(const CString& launcherFolder) {
    return JoinPath(launcherFolder, kSettingsFileName);
}

InstalledSettings ReadInstalledSettings(const CString& file) {
    InstalledSettings settings;
    settings.file = file;
    const ProfileKeys keys(file);
    settings.hasUpdatePath = keys.Has("updatepath");
    if (settings.hasUpdatePath)
        settings.updatePathAsWritten =
            ReadProfileValue(file, "updatepath", "", kUpdatePathCapacity);
    // A relative path leads from the launcher's folder, wherever the program
    // was started from.
    CString folder;
    CString name;
    SplitPath(file, folder, name);
    settings.updatePath =
        AddTrailingBackslash(ResolveAgainst(folder, settings.updatePathAsWritten));
    settings.versionId = ReadProfileValue(file, "verid", kNoValue, kVersionIdCapacity);
    settings.hasPublicKey = keys.Has("publickey");
    // The product binds only signed packages.
    if (settings.hasPublicKey) {
        settings.publicKey = ReadProfileValue(file, "publickey", "", kTextCapacity);
        settings.product = ReadProfileValue(file, "product", "", kTextCapacity);
    }
    settings.hasLog = keys.Has("log");
    if (settings.hasLog)
        settings.log = ReadProfileValue(file, "log", "", kTextCapacity);
    settings.hasStatus = keys.Has("status");
    if (settings.hasStatus)
        settings.status = ReadProfileValue(file, "status", "", kTextCapacity);
    return settings;
}

void WriteInstalledVersionId(const InstalledSettings& settings, const CString& versionId) {
    WriteProfileValue(settings.file, "verid", versionId);
}

void RestoreKeptSettings(const InstalledSettings& kept) {
    const ProfileKeys keys(kept.file);
    if (kept.hasUpdatePath && !keys.Has("updatepath"))
        WriteProfileValue(kept.file, "updatepath", kept.updatePathAsWritten);
    if (kept.hasLog && !keys.Has("log"))
        WriteProfileValue(kept.file, "log", kept.log);
    if (kept.hasStatus && !keys.Has("status"))
        WriteProfileValue(kept.file, "status", kept.status);
}
