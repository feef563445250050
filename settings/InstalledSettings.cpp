#include "settings/InstalledSettings.h"

#include "settings/Profile.h"
#include "settings/SettingsFile.h"
#include "system/PathStrings.h"

#include <windows.h>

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
    return settings;
}

void WriteInstalledVersionId(const InstalledSettings& settings, const CString& versionId) {
    WriteProfileValue(settings.file, "verid", versionId);
}

void RestoreKeptSettings(const InstalledSettings& kept) {
    if (kept.hasUpdatePath && !HasProfileKey(kept.file, "updatepath"))
        WriteProfileValue(kept.file, "updatepath", kept.updatePathAsWritten);
    if (kept.hasLog && !HasProfileKey(kept.file, "log"))
        WriteProfileValue(kept.file, "log", kept.log);
}

CString SettingsNotAsShipped(const CString& installedFile, const CString& shippedFile) {
    const ProfileKeys shipped(shippedFile);
    const ProfileKeys installed(installedFile);
    for (const CString& key : shipped.Names()) {
        if (lstrcmpiA(key, "verid") == 0)
            continue;
        if (!installed.Has(key))
            return "it lacks " + key;
        if (!(ReadProfileValue(installedFile, key, "", kRawValueCapacity) ==
              ReadProfileValue(shippedFile, key, "", kRawValueCapacity)))
            return "its " + key + " differs from the package's";
    }
    for (const CString& key : installed.Names()) {
        const bool kept = lstrcmpiA(key, "verid") == 0 || lstrcmpiA(key, "updatepath") == 0 ||
                          lstrcmpiA(key, "log") == 0;
        if (!kept && !shipped.Has(key))
            return "its " + key + " is not in the package's";
    }
    return CString();
}
