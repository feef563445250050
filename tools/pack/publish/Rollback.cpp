// loader-pack rollback UPDATE_FOLDER --to VERID [--key KEYFILE] [--wait SECONDS]:
// makes a version folder the update folder keeps the current package again,
// for every PC (no rings, no rollout), as a new publication with the next
// sequence: launchers apply it at their next start, as they apply any id that
// differs from theirs.
//
// Signed, it signs only what was signed before: the signature kept for
// VERID (loader-pack.signed\VERID.sig, the latest publish, rollout or
// rollback signed for it) must verify with the key, and the version folder
// on the share must hold exactly the files it covers, as whoever can write
// to the share may have changed them since. The new signature is kept in
// its place.
#include "tools/pack/base/Commands.h"

#include "settings/PackageSettings.h"
#include "settings/SettingsFile.h"
#include "system/FileInfo.h"
#include "tools/pack/record/History.h"
#include "tools/pack/base/Output.h"
#include "tools/pack/base/Package.h"
#include "tools/pack/publish/Publication.h"
#include "tools/pack/publish/Release.h"
#include "tools/pack/record/Signing.h"
#include "update/package/PackageManifest.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What rollback did, or the failure that stopped it.
struct RolledBack {
    Failure failure;
    CString update;
    CString id;
    CString previousId; // the package's id before
    bool isSigned = false;
    unsigned long long sequence = 0;
    std::vector<Difference> differences; // of the version folder from what was signed
    std::vector<CString> warnings;       // steps that failed once the package was current
};

Failure Unchanged(const CString& message) {
    return {1, message + "; nothing was changed"};
}

// The files a manifest signed below its version folder, as a release: their
// names relative to that folder and every folder they lie in. False when it
// names a file elsewhere, which publish never signs.
bool SignedRelease(const PackageManifest& manifest, Release& release) {
    const CString prefix = manifest.versionId + "\\";
    std::vector<std::string> paths;
    for (const auto& entry : manifest.entries) {
        const ManifestFile& file = entry.second;
        if (file.name.GetLength() <= prefix.GetLength() ||
            !(file.name.Left(prefix.GetLength()) == prefix))
            return false;
        const std::string relative = file.name.Mid(prefix.GetLength()).GetString();
        release.files[relative] = {file.size, file.sha256};
        paths.push_back(relative);
        for (size_t slash = relative.find('\\'); slash != std::string::npos;
             slash = relative.find('\\', slash + 1))
            paths.push_back(relative.substr(0, slash + 1));
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    release.paths = paths;
    return true;
}

// The new signature of the signed rollback to rolledBack.id, made from its
// kept signature once the version folder holds exactly what that covers;
// settings get the package's settings as signed.
Failure SignRollback(const PublisherKey& key, bool prune, RolledBack& rolledBack,
                     PackageSettings& settings, CString& signatureFile) {
    const CString& update = rolledBack.update;
    const CString& id = rolledBack.id;
    const CString keptPath = KeptSignaturePath(update, id);
    const ReadSignature kept = ReadSignatureFile(keptPath, key.publicKey);
    if (kept.state != SignatureState::Verified)
        return Unchanged("the kept signature " + SignatureProblem(keptPath, kept));
    PackageManifest manifest = kept.manifest;
    Release release;
    if (!(manifest.versionId == id) || !SignedRelease(manifest, release))
        return Unchanged("the kept signature " + keptPath + " is not one publish kept for " + id);
    CString problem;
    for (const Difference& difference : DifferencesFromRelease(update + id, release, problem))
        // Files are what is signed: an empty folder more is none.
        if (difference.path.back() != '\\')
            rolledBack.differences.push_back(difference);
    if (problem.IsEmpty() && !rolledBack.differences.empty())
        problem = update + id + " differs from what " + keptPath + " signed";
    if (!problem.IsEmpty())
        return Unchanged(problem);
    manifest.hasRings = false;
    manifest.rings = CString();
    manifest.hasRollout = false;
    manifest.rollout = CString();
    manifest.prune = manifest.prune || prune;
    manifest.sequence = rolledBack.sequence;
    const Failure claimed = ClaimSequence(key, rolledBack.sequence);
    if (claimed.code != 0)
        return Unchanged(claimed.message);
    CString error;
    if (!SignManifest(manifest, key.privateKey, signatureFile, error))
        return Unchanged(error);
    settings.versionId = id;
    settings.files = manifest.files;
    settings.dirs = manifest.dirs;
    settings.skipUnchanged = manifest.skipUnchanged;
    settings.required = manifest.required;
    settings.prune = manifest.prune;
    return {};
}

// The settings of an unsigned rollback to id: its version folder whole, with
// skipunchanged, required and prune as that version was published when that
// is known (the current package, or the signature kept for it), else as the
// current package has them; prune as well when the rollback asks for it.
PackageSettings UnsignedSettings(const CString& update, const CString& id,
                                 const PackageSettings& current, bool prune) {
    PackageSettings settings;
    settings.versionId = id;
    settings.files = id + "\\*";
    settings.dirs = "";
    settings.skipUnchanged = current.skipUnchanged;
    settings.required = current.required;
    settings.prune = current.prune || prune;
    if (current.versionId == id)
        return settings;
    const ReadSignature kept = ReadSignatureFile(KeptSignaturePath(update, id), Bytes());
    if (kept.state == SignatureState::NotVerified && kept.manifest.versionId == id) {
        settings.skipUnchanged = kept.manifest.skipUnchanged;
        settings.required = kept.manifest.required;
        settings.prune = kept.manifest.prune || prune;
    }
    return settings;
}

// Under the update folder's lock: the kept version checked, the package's
// settings (and signature) written, the history told.
Failure RollBackLocked(const RollbackArguments& arguments, const PublisherKey* key,
                       RolledBack& rolledBack) {
    const CString& update = rolledBack.update;
    const CString& id = rolledBack.id;
    PublishLock lock;
    Beginning begun;
    Failure failure = BeginPublication(lock, update, arguments.waitSeconds, key, begun);
    if (failure.code != 0)
        return Unchanged(failure.message);
    rolledBack.sequence = begun.sequence;
    const History history = ReadHistory(update);
    if (std::find(history.ids.begin(), history.ids.end(), id.GetString()) == history.ids.end())
        return Unchanged(update + id + " is no version folder that publish keeps there");
    const PackageSettings current = ReadPackageSettings(update);
    rolledBack.previousId = current.found ? current.versionId : CString(kNoValue);
    const CString signaturePath = update + kSignatureFileName;
    rolledBack.isSigned = key != nullptr;
    if (!key && KindOf(signaturePath) != PathKind::Missing)
        return Unchanged("the package is signed (" + signaturePath +
                         "): a rollback needs --key, or every launcher with publickey refuses it");
    PackageSettings settings;
    CString signatureFile;
    if (key) {
        failure = SignRollback(*key, arguments.prune, rolledBack, settings, signatureFile);
        if (failure.code != 0)
            return failure;
    } else {
        settings = UnsignedSettings(update, id, current, arguments.prune);
    }
    const CString settingsText = FormatPackageSettings(settings);
    CString index;
    CString why;
    if (!IndexOfVersionFolder(update, settings, rolledBack.sequence, index, why))
        return Unchanged("the package's index cannot be written: " + why);
    CString notTakenBack;
    failure =
        MakeCurrent(update, key ? &signatureFile : nullptr, &index, &settingsText, notTakenBack);
    if (failure.code != 0)
        return {1, Unchanged(failure.message).message + notTakenBack};
    for (const CString& warning : {key ? KeepPublication(update, id, signatureFile) : CString(),
                                   RecordPublication(update, rolledBack.sequence, &id)})
        if (!warning.IsEmpty())
            rolledBack.warnings.push_back(warning);
    return {};
}

RolledBack RollBack(const RollbackArguments& arguments) {
    RolledBack rolledBack;
    rolledBack.update = FullFolder(arguments.updateFolder.c_str());
    rolledBack.id = arguments.verid.c_str();
    const auto failed = [&rolledBack](int code, const CString& message) {
        rolledBack.failure = {code, message};
        return rolledBack;
    };
    const CString missing = MissingFolder("UPDATE_FOLDER", rolledBack.update);
    if (!missing.IsEmpty())
        return failed(2, missing);
    if (!UsableId(rolledBack.id))
        return failed(2, "\"" + rolledBack.id + "\" cannot be a version id");
    PublisherKey key;
    CString error;
    if (arguments.keyFile && !ReadKeyFile(arguments.keyFile->c_str(), key, error))
        return failed(2, error);
    rolledBack.failure = RollBackLocked(arguments, arguments.keyFile ? &key : nullptr, rolledBack);
    if (rolledBack.failure.code != 0)
        rolledBack.failure.message += DifferenceLines(rolledBack.differences);
    return rolledBack;
}

Json JsonOf(const RolledBack& rolledBack) {
    Json json;
    json["updateFolder"] = Utf8(rolledBack.update);
    json["verid"] = Utf8(rolledBack.id);
    json["rolledBack"] = rolledBack.failure.code == 0;
    if (rolledBack.failure.code != 0) {
        const CString& message = rolledBack.failure.message;
        const int lineEnd = message.Find("\n");
        json["error"] = Utf8(lineEnd < 0 ? message : message.Left(lineEnd));
        json["differences"] = DifferencesJson(rolledBack.differences);
        return json;
    }
    json["previous"] = Utf8(rolledBack.previousId);
    json["sequence"] = rolledBack.sequence;
    json["signed"] = rolledBack.isSigned;
    Json warnings = Json::array();
    for (const CString& warning : rolledBack.warnings)
        warnings.push_back(Utf8(warning));
    json["warnings"] = warnings;
    return json;
}

void PrintText(const RolledBack& rolledBack) {
    std::printf("rolled back to %s in %s (the package was %s)\n", rolledBack.id.GetString(),
                rolledBack.update.GetString(), rolledBack.previousId.GetString());
    std::printf("admits: every PC, at its next start\n");
    std::printf("sequence: %s, %s\n", std::to_string(rolledBack.sequence).c_str(),
                rolledBack.isSigned ? "signed" : "not signed");
    for (const CString& warning : rolledBack.warnings)
        std::printf("warning  %s\n", warning.GetString());
}

} // namespace

int RunRollback(const RollbackArguments& arguments) {
    const RolledBack rolledBack = RollBack(arguments);
    if (arguments.json)
        PrintJson(JsonOf(rolledBack));
    if (rolledBack.failure.code != 0)
        return PrintFailure("rollback", rolledBack.failure);
    if (!arguments.json)
        PrintText(rolledBack);
    return 0;
}
