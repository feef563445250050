// loader-pack rollout UPDATE_FOLDER --percent N [--rings R1;R2] [--key KEYFILE]
// [--wait SECONDS]: changes who takes the current package, without touching
// its files: its options.ini, and when it is signed its package.sig first,
// are replaced, each in one step, with the new rings and rollout and the
// next sequence.
//
// A signed package is re-signed only as it was signed, and only the latest
// publication: its package.sig must verify with the key, carry the highest
// sequence of the share's signatures (an older package put back on the share
// is not signed anew) and name the id and lists that options.ini names; the
// new signature keeps its files and settings as they were signed, and is
// kept for the id as publish keeps its own.
#include "tools/pack/base/Commands.h"

#include "settings/PackageSettings.h"
#include "settings/SettingValues.h"
#include "settings/SettingsFile.h"
#include "system/FileInfo.h"
#include "tools/pack/base/Output.h"
#include "tools/pack/base/Package.h"
#include "tools/pack/publish/Publication.h"
#include "tools/pack/record/Signing.h"
#include "update/package/PackageManifest.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What rollout did, or the failure that stopped it.
struct RolledOut {
    Failure failure;
    CString update;
    PackageSettings settings; // as written, or as read when it failed
    bool isSigned = false;
    unsigned long long sequence = 0;
    std::vector<CString> warnings; // steps that failed once the package was changed
};

Failure Unchanged(const CString& message) {
    return {1, message + "; nothing was changed"};
}

// Why the signed manifest is not the package options.ini names; empty when it is.
CString SignedPackageDiffers(const PackageManifest& manifest, const PackageSettings& settings) {
    if (!(manifest.versionId == settings.versionId))
        return "its verid " + manifest.versionId + " differs from options.ini's";
    if (!(manifest.files == settings.files) || !(manifest.dirs == settings.dirs))
        return "its lists differ from options.ini's";
    if (manifest.skipUnchanged != settings.skipUnchanged)
        return "its skipunchanged differs from options.ini's";
    if (manifest.required != settings.required)
        return "its required differs from options.ini's";
    if (manifest.prune != settings.prune)
        return "its prune differs from options.ini's";
    return CString();
}

// Under the update folder's lock: the current package read, its new
// settings (and signature) written.
Failure RollOutLocked(const RolloutArguments& arguments, const PublisherKey* key,
                      RolledOut& rolledOut) {
    const CString& update = rolledOut.update;
    PublishLock lock;
    Beginning begun;
    Failure failure = BeginPublication(lock, update, arguments.waitSeconds, key, begun);
    if (failure.code != 0)
        return Unchanged(failure.message);
    rolledOut.sequence = begun.sequence;
    PackageSettings& settings = rolledOut.settings;
    settings = ReadPackageSettings(update);
    if (!settings.found || settings.versionId == kNoValue)
        return Unchanged(PackageSettingsPath(update) + " names no package");
    const CString signaturePath = update + kSignatureFileName;
    rolledOut.isSigned = KindOf(signaturePath) != PathKind::Missing;
    if (rolledOut.isSigned && !key)
        return Unchanged("the package is signed (" + signaturePath +
                         "): a rollout needs --key to sign its new settings, or every launcher "
                         "with publickey refuses them");
    if (!rolledOut.isSigned && key)
        return Unchanged("the package is not signed (" + signaturePath +
                         " is missing): only publish signs a package's files");
    PackageManifest manifest;
    if (key) {
        const ReadSignature& current = begun.current;
        if (current.state != SignatureState::Verified)
            return Unchanged(SignatureProblem(signaturePath, current));
        if (current.manifest.sequence < begun.highestKept)
            return Unchanged(signaturePath + " (sequence " +
                             FormatSequence(current.manifest.sequence) +
                             ") is not the latest publication: " + begun.highestKeptPath +
                             " carries sequence " + FormatSequence(begun.highestKept) +
                             " (an older package put back on the share?); publish or roll back "
                             "to the package meant");
        const CString differs = SignedPackageDiffers(current.manifest, settings);
        if (!differs.IsEmpty())
            return Unchanged(signaturePath + " is not the package " + PackageSettingsPath(update) +
                             " names: " + differs);
        manifest = current.manifest;
        // The rings stay as they were signed.
        settings.hasRings = manifest.hasRings;
        settings.rings = manifest.rings;
    }
    if (arguments.rings) {
        settings.hasRings = !arguments.rings->empty();
        settings.rings = arguments.rings->c_str();
    }
    settings.hasRollout = true;
    settings.rollout = arguments.percent.c_str();
    const CString settingsText = FormatPackageSettings(settings);
    CString signatureFile;
    if (key) {
        manifest.hasRings = settings.hasRings;
        manifest.rings = settings.rings;
        manifest.hasRollout = settings.hasRollout;
        manifest.rollout = settings.rollout;
        manifest.sequence = rolledOut.sequence;
        failure = ClaimSequence(*key, rolledOut.sequence);
        if (failure.code != 0)
            return Unchanged(failure.message);
        CString error;
        if (!SignManifest(manifest, key->privateKey, signatureFile, error))
            return Unchanged(error);
    }
    CString index;
    CString why;
    if (!IndexOfVersionFolder(update, settings, rolledOut.sequence, index, why))
        return Unchanged("the package's index cannot be written: " + why);
    CString notTakenBack;
    failure =
        MakeCurrent(update, key ? &signatureFile : nullptr, &index, &settingsText, notTakenBack);
    if (failure.code != 0)
        return {1, Unchanged(failure.message).message + notTakenBack};
    for (const CString& warning :
         {key ? KeepPublication(update, settings.versionId, signatureFile) : CString(),
          RecordPublication(update, rolledOut.sequence, nullptr)})
        if (!warning.IsEmpty())
            rolledOut.warnings.push_back(warning);
    return {};
}

RolledOut RollOut(const RolloutArguments& arguments) {
    RolledOut rolledOut;
    rolledOut.update = FullFolder(arguments.updateFolder.c_str());
    const CString missing = MissingFolder("UPDATE_FOLDER", rolledOut.update);
    if (!missing.IsEmpty()) {
        rolledOut.failure = {2, missing};
        return rolledOut;
    }
    PublisherKey key;
    CString error;
    if (arguments.keyFile && !ReadKeyFile(arguments.keyFile->c_str(), key, error)) {
        rolledOut.failure = {2, error};
        return rolledOut;
    }
    rolledOut.failure = RollOutLocked(arguments, arguments.keyFile ? &key : nullptr, rolledOut);
    return rolledOut;
}

Json JsonOf(const RolledOut& rolledOut) {
    Json json;
    json["updateFolder"] = Utf8(rolledOut.update);
    json["verid"] = Utf8(rolledOut.settings.versionId);
    json["changed"] = rolledOut.failure.code == 0;
    if (rolledOut.failure.code != 0) {
        json["error"] = Utf8(rolledOut.failure.message);
        return json;
    }
    const PackageSettings& settings = rolledOut.settings;
    json["rings"] = settings.hasRings ? Json(Utf8(settings.rings)) : Json();
    json["rollout"] = std::stoi(settings.rollout.GetString());
    json["sequence"] = rolledOut.sequence;
    json["signed"] = rolledOut.isSigned;
    Json warnings = Json::array();
    for (const CString& warning : rolledOut.warnings)
        warnings.push_back(Utf8(warning));
    json["warnings"] = warnings;
    return json;
}

void PrintText(const RolledOut& rolledOut) {
    std::printf("rolled out %s in %s\n", rolledOut.settings.versionId.GetString(),
                rolledOut.update.GetString());
    std::printf("admits: %s\n", AdmittedText(rolledOut.settings).GetString());
    std::printf("sequence: %s, %s\n", std::to_string(rolledOut.sequence).c_str(),
                rolledOut.isSigned ? "signed" : "not signed");
    for (const CString& warning : rolledOut.warnings)
        std::printf("warning  %s\n", warning.GetString());
}

} // namespace

int RunRollout(const RolloutArguments& arguments) {
    const RolledOut rolledOut = RollOut(arguments);
    if (arguments.json)
        PrintJson(JsonOf(rolledOut));
    if (rolledOut.failure.code != 0)
        return PrintFailure("rollout", rolledOut.failure);
    if (!arguments.json)
        PrintText(rolledOut);
    return 0;
}
