#include "tools/pack/Publication.h"

#include "framework/FileFind.h"
#include "settings/PackageSettings.h"
#include "settings/SettingValues.h"
#include "system/FileInfo.h"
#include "system/TextFile.h"
#include "tools/pack/History.h"
#include "tools/pack/Package.h"
#include "tools/pack/SequenceRecord.h"
#include "update/package/PackageManifest.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The highest sequence a sequence may be: 18 digits.
const unsigned long long kLastSequence = 999999999999999999ULL;

// On stderr, so that it never mixes with the JSON of --json: a publisher
// who started a publish sees why nothing happens yet.
void TellWaiting(const CString& lockPath, unsigned waitSeconds) {
    std::fprintf(stderr,
                 "loader-pack: waiting up to %u s for the lock %s: another publish to "
                 "this update folder holds it\n",
                 waitSeconds, lockPath.GetString());
    std::fflush(stderr);
}

// The highest sequence of the kept signatures of update that verify with
// publicKey; which file carries it goes to path.
unsigned long long HighestKept(const CString& update, const Bytes& publicKey, CString& path) {
    unsigned long long highest = 0;
    const CString folder = update + kKeptSignaturesFolder + "\\";
    CFileFind find;
    BOOL more = find.FindFile(folder + "*.sig");
    while (more) {
        more = find.FindNextFile();
        if (find.IsDirectory())
            continue;
        const CString kept = folder + find.GetFileName();
        const ReadSignature read = ReadSignatureFile(kept, publicKey);
        if (read.state == SignatureState::Verified && read.manifest.sequence > highest) {
            highest = read.manifest.sequence;
            path = kept;
        }
    }
    return highest;
}

} // namespace

Failure BeginPublication(PublishLock& lock, const CString& update, int waitSeconds,
                         const PublisherKey* key, Beginning& begun) {
    unsigned long error = 0;
    if (!lock.Take(update, static_cast<unsigned>(waitSeconds), error, TellWaiting))
        return {1,
                "the lock " + update + kLockName + " was not taken in " +
                    std::to_string(waitSeconds).c_str() +
                    " s (another publish to this update folder holds it?): " + SystemReason(error)};
    const CString signaturePath = update + kSignatureFileName;
    begun.current = ReadSignatureFile(signaturePath, key ? key->publicKey : Bytes());
    const ReadSignature& current = begun.current;
    if (!key) {
        // Nothing checks the sequence of an unsigned package: it must never
        // stop one.
        unsigned long long highest = ReadHistory(update).sequence;
        if (current.state == SignatureState::NotVerified)
            highest = std::max(highest, current.manifest.sequence);
        begun.sequence = std::min(highest, kLastSequence - 1) + 1;
        return {};
    }
    unsigned long long highest = 0;
    CString recordError;
    if (!ReadSequenceRecord(key->file, highest, recordError))
        return {1, recordError};
    if (current.state == SignatureState::Unreadable)
        return {1, SignatureProblem(signaturePath, current)};
    if (current.state == SignatureState::Verified)
        highest = std::max(highest, current.manifest.sequence);
    begun.highestKept = HighestKept(update, key->publicKey, begun.highestKeptPath);
    highest = std::max(highest, begun.highestKept);
    if (highest >= kLastSequence)
        return {1, "the sequence " + FormatSequence(highest) + " signed with " + key->file +
                       " is the last a sequence can be"};
    begun.sequence = highest + 1;
    return {};
}

Failure ClaimSequence(const PublisherKey& key, unsigned long long sequence) {
    CString error;
    if (!WriteSequenceRecord(key.file, sequence, error))
        return {1, error};
    return {};
}

Failure MakeCurrent(const CString& update, const CString* signatureFile, const CString* settings,
                    CString& notTakenBack) {
    const CString signaturePath = update + kSignatureFileName;
    bool hadSignature = false;
    CString previousSignature;
    if (signatureFile) {
        hadSignature = KindOf(signaturePath) != PathKind::Missing;
        if (hadSignature && !ReadWholeFile(signaturePath, kSignatureFileLimit, previousSignature))
            return {1, "reading " + signaturePath + " failed: " + SystemReason(GetLastError())};
        if (!ReplaceFileInOneStep(signaturePath, *signatureFile))
            return {1, "writing " + signaturePath + " failed: " + SystemReason(GetLastError())};
    }
    const CString settingsPath = PackageSettingsPath(update);
    if (settings == nullptr || ReplaceFileInOneStep(settingsPath, *settings))
        return {};
    const Failure failure = {1, "writing " + settingsPath +
                                    " failed: " + SystemReason(GetLastError())};
    if (signatureFile && !(hadSignature ? ReplaceFileInOneStep(signaturePath, previousSignature)
                                        : DeleteFileA(signaturePath) != FALSE))
        notTakenBack += "; restoring " + signaturePath + " failed: " + SystemReason(GetLastError());
    return failure;
}

CString RecordPublication(const CString& update, unsigned long long sequence,
                          const CString* current) {
    History history = ReadHistory(update);
    history.sequence = sequence;
    std::vector<std::string>& ids = history.ids;
    if (current && std::find(ids.begin(), ids.end(), current->GetString()) != ids.end()) {
        ids.erase(std::remove(ids.begin(), ids.end(), current->GetString()), ids.end());
        ids.push_back(current->GetString());
    }
    if (WriteHistory(update, history))
        return CString();
    return "writing " + update + kHistoryName + " failed: " + SystemReason(GetLastError());
}

CString KeepPublication(const CString& update, const CString& id, const CString& signatureFile) {
    if (!UsableId(id))
        return "the signature of " + id + " was not kept: its id names no version folder";
    if (KeepSignature(update, id, signatureFile))
        return CString();
    return "keeping the signature as " + KeptSignaturePath(update, id) +
           " failed: " + SystemReason(GetLastError());
}

CString AdmittedText(const PackageSettings& settings) {
    CString text;
    if (settings.hasRings)
        text += "rings " + settings.rings;
    if (settings.hasRollout)
        text += (text.IsEmpty() ? "" : "; ") + CString("rollout ") + settings.rollout + "%";
    return text.IsEmpty() ? CString("every PC") : text;
}
