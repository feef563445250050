#include "settings/InstalledSettings.h"

#include "settings/Profile.h"
#include "settings/SettingValues.h"
#include "settings/SettingsFile.h"
#include "system/PathStrings.h"

#include <windows.h>

#include <string>

namespace {

constexpr unsigned long kUpdatePathCapacity = 260;
constexpr unsigned long kVersionIdCapacity = kVersionIdLimit + 1;
constexpr unsigned long kTextCapacity = 1024;
// Enough for a few sources, each an address or a path.
constexpr unsigned long kSourcesCapacity = 4096;

} // namespace

CString InstalledSettingsPath(const CString& launcherFolder) {
    return JoinPath(launcherFolder, kSettingsFileName);
}

InstalledSettings ReadInstalledSettings(const CString& file) {
    InstalledSettings settings;
    settings.file = file;
    const ProfileKeys keys(file);
    settings.hasUpdatePath = keys.Has("updatepath");
    if (settings.hasUpdatePath) {
        settings.updatePathAsWritten =
            ReadProfileValue(file, "updatepath", "", kUpdatePathCapacity);
        // Several sources, or an address, may be longer than a path: only
        // then is the value read whole. A folder alone reads as it always did.
        if (settings.updatePathAsWritten.Find("|") >= 0 ||
            IsWebSourceText(settings.updatePathAsWritten))
            settings.updatePathAsWritten =
                ReadProfileValue(file, "updatepath", "", kSourcesCapacity);
    }
    // A relative path leads from the launcher's folder, wherever the program
    // was started from.
    CString folder;
    CString name;
    SplitPath(file, folder, name);
    for (const UpdateSourceText& text : SplitUpdateSources(settings.updatePathAsWritten)) {
        UpdateSource source;
        source.web = text.web;
        source.location =
            text.web ? text.text : AddTrailingBackslash(ResolveAgainst(folder, text.text));
        settings.sources.push_back(source);
    }
    for (const UpdateSource& source : settings.sources) {
        if (!source.web) {
            settings.updatePath = source.location;
            break;
        }
    }
    // Without any source, the path reads as it always did (empty, or the
    // launcher's folder itself for a value of blanks).
    if (settings.sources.empty())
        settings.updatePath =
            AddTrailingBackslash(ResolveAgainst(folder, settings.updatePathAsWritten));
    bool hasWebTimeout = false;
    CString webTimeout;
    ReadOptionalValue(file, keys, "webtimeout", kTextCapacity, hasWebTimeout, webTimeout);
    if (!hasWebTimeout || !ParseWebTimeoutSeconds(webTimeout, settings.webTimeoutSeconds))
        settings.webTimeoutSeconds = kWebTimeoutDefaultSeconds;
    settings.versionId = ReadProfileValue(file, "verid", kNoValue, kVersionIdCapacity);
    settings.hasPublicKey = keys.Has("publickey");
    // The product binds only signed packages.
    if (settings.hasPublicKey) {
        settings.publicKey = ReadProfileValue(file, "publickey", "", kTextCapacity);
        settings.product = ReadProfileValue(file, "product", "", kTextCapacity);
    }
    ReadOptionalValue(file, keys, "log", kTextCapacity, settings.hasLog, settings.log);
    ReadOptionalValue(file, keys, "status", kTextCapacity, settings.hasStatus, settings.status);
    ReadOptionalValue(file, keys, "ring", kTextCapacity, settings.hasRing, settings.ring);
    bool hasPrefetch = false;
    CString prefetch;
    ReadOptionalValue(file, keys, "prefetch", kTextCapacity, hasPrefetch, prefetch);
    if (hasPrefetch && !ParsePrefetchSeconds(prefetch, settings.prefetchSeconds))
        settings.prefetchSeconds = 0;
    // With it damaged, no older package may slip in: it refuses them all.
    if (settings.hasPublicKey && keys.Has("sequence") &&
        !ParseSequence(ReadProfileValue(file, "sequence", "", kTextCapacity), settings.sequence))
        settings.sequence = kUnreadableSequence;
    if (settings.hasPublicKey)
        settings.signedHash = ReadProfileValue(file, "signedhash", "", kTextCapacity);
    return settings;
}

void WriteInstalledVersionId(const InstalledSettings& settings, const CString& versionId) {
    WriteProfileValue(settings.file, "verid", versionId);
}

bool WriteInstalledSequence(const InstalledSettings& settings, unsigned long long sequence,
                            const CString& signedHash) {
    // The hash first: a sequence recorded beside another package's hash
    // would refuse the very package that was applied with it.
    return WriteProfileValue(settings.file, "signedhash", signedHash) &&
           WriteProfileValue(settings.file, "sequence", std::to_string(sequence).c_str());
}

void RestoreKeptSettings(const InstalledSettings& kept) {
    const ProfileKeys keys(kept.file);
    if (kept.hasUpdatePath && !keys.Has("updatepath"))
        WriteProfileValue(kept.file, "updatepath", kept.updatePathAsWritten);
    if (kept.hasLog && !keys.Has("log"))
        WriteProfileValue(kept.file, "log", kept.log);
    if (kept.hasStatus && !keys.Has("status"))
        WriteProfileValue(kept.file, "status", kept.status);
    if (kept.hasRing && !keys.Has("ring"))
        WriteProfileValue(kept.file, "ring", kept.ring);
}

CString SettingsNotAsShipped(const CString& installedFile, const CString& shippedFile) {
    const ProfileKeys shipped(shippedFile);
    const ProfileKeys installed(installedFile);
    const CStringArray shippedKeys = shipped.Names();
    for (int i = 0; i < shippedKeys.GetSize(); ++i) {
        const CString& key = shippedKeys[i];
        if (lstrcmpiA(key, "verid") == 0)
            continue;
        if (!installed.Has(key))
            return "it lacks " + key;
        if (!(ReadProfileValue(installedFile, key, "", kRawValueCapacity) ==
              ReadProfileValue(shippedFile, key, "", kRawValueCapacity)))
            return "its " + key + " differs from the package's";
    }
    const CStringArray installedKeys = installed.Names();
    for (int i = 0; i < installedKeys.GetSize(); ++i) {
        const CString& key = installedKeys[i];
        const bool kept = lstrcmpiA(key, "verid") == 0 || lstrcmpiA(key, "updatepath") == 0 ||
                          lstrcmpiA(key, "log") == 0 || lstrcmpiA(key, "status") == 0 ||
                          lstrcmpiA(key, "ring") == 0;
        if (!kept && !shipped.Has(key))
            return "its " + key + " is not in the package's";
    }
    return CString();
}
