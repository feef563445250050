/*
 * Turns a chosen package into the current one of an update folder, under a lock and with a rising
 * sequence number. BeginPublication takes the lock and works out the sequence; with a key,
 * ClaimSequence then has to store it before anything is signed with it. MakeCurrent replaces the
 * signature, the index and the settings in that order, and uses Replaced to remember the earlier
 * contents so that a late failure can be undone. The functions after it build the index text from
 * a release or from an existing version folder, and do the bookkeeping that follows a successful
 * change. Problems come back as text, empty on success, or as a Failure with a code other than 0.
 */
#include "tools/pack/publish/Publication.h"

#include "framework/FileFind.h"
#include "settings/PackageSettings.h"
#include "settings/SettingValues.h"
#include "system/FileInfo.h"
#include "system/TextFile.h"
#include "tools/pack/record/History.h"
#include "tools/pack/base/Package.h"
#include "tools/pack/publish/SequenceRecord.h"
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
    // Starts at 0 and is compared with a strict greater-than, so a kept signature of sequence 0
    // never sets path, and of two with the same sequence the first one found is named.
    unsigned long long highest = 0;
    const CString folder = update + kKeptSignaturesFolder + "\\";
    CFileFind find;
    BOOL more = find.FindFile(folder + "*.sig");
    while (more) {
        // FindNextFile has to run before the entry can be asked for its name. It returns whether
        // another follows, so the entry just loaded is still handled when more turns false.
        more = find.FindNextFile();
        if (find.IsDirectory())
            continue;
        const CString kept = folder + find.GetFileName();
        const ReadSignature read = ReadSignatureFile(kept, publicKey);
        // A file that does not verify with publicKey is passed over without an error: its number
        // could have been written by anyone who can write to the folder.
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
    // The lock object is the caller's, so the lock outlives this call and covers the writes that
    // follow. The sequence is read only after it is taken; read earlier, two publishers could
    // arrive at the same number.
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
        // Capped before the addition, so the result never passes the last sequence: 41 gives 42,
        // while 999999999999999999 is first lowered to 999999999999999998 and comes out as
        // 999999999999999999 again.
        begun.sequence = std::min(highest, kLastSequence - 1) + 1;
        return {};
    }
    unsigned long long highest = 0;
    CString recordError;
    if (!ReadSequenceRecord(key->file, highest, recordError))
        return {1, recordError};
    // Only an unreadable package.sig stops a signed publication, since its sequence might be the
    // highest. One that is read but does not verify with this key is simply not counted below.
    if (current.state == SignatureState::Unreadable)
        return {1, SignatureProblem(signaturePath, current)};
    if (current.state == SignatureState::Verified)
        highest = std::max(highest, current.manifest.sequence);
    begun.highestKept = HighestKept(update, key->publicKey, begun.highestKeptPath);
    highest = std::max(highest, begun.highestKept);
    // Tested before adding one: a highest of 999999999999999998 still yields a last usable
    // sequence, and 999999999999999999 is refused. With a record at 7, package.sig at 9 and a kept
    // signature at 8, the next is 10.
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

namespace {

// A file of the update folder replaced in one step, as it was before.
struct Replaced {
    CString path;
    // Set only once the change on disk succeeded, so TakeBack does nothing for a file that was
    // never touched or whose change failed.
    bool written = false;
    // Tells a file that was absent from one that was empty; previous is the old text only when
    // this is true.
    bool had = false;
    CString previous;

    // Empty, or why it failed.
    CString Write(const CString& text) {
        had = KindOf(path) != PathKind::Missing;
        // The old text is read before anything is replaced. If it cannot be read the write is not
        // attempted, because it could not be undone.
        if (had && !ReadWholeFile(path, kSignatureFileLimit, previous))
            return "reading " + path + " failed: " + SystemReason(GetLastError());
        if (!ReplaceFileInOneStep(path, text))
            return "writing " + path + " failed: " + SystemReason(GetLastError());
        written = true;
        return CString();
    }
    CString Remove() {
        had = KindOf(path) != PathKind::Missing;
        // Nothing to remove counts as success, and written stays false, so TakeBack will not try
        // to restore a file that never existed.
        if (!had)
            return CString();
        if (!ReadWholeFile(path, kSignatureFileLimit, previous))
            return "reading " + path + " failed: " + SystemReason(GetLastError());
        if (!DeleteFileA(path))
            return "removing " + path + " failed: " + SystemReason(GetLastError());
        written = true;
        return CString();
    }
    // Empty, or "; restoring ... failed: ...".
    CString TakeBack() const {
        if (!written)
            return CString();
        // Undoing depends on what was there: an earlier text is written back, while a file this
        // object created is deleted.
        if (had ? ReplaceFileInOneStep(path, previous) : DeleteFileA(path) != FALSE)
            return CString();
        return "; restoring " + path + " failed: " + SystemReason(GetLastError());
    }
};

} // namespace

Failure MakeCurrent(const CString& update, const CString* signatureFile, const CString* index,
                    const CString* settings, CString& notTakenBack) {
    Replaced signature;
    signature.path = update + kSignatureFileName;
    Replaced indexFile;
    indexFile.path = update + kIndexFileName;
    if (signatureFile) {
        const CString problem = signature.Write(*signatureFile);
        if (!problem.IsEmpty())
            return {1, problem};
    }
    // With settings given, a null or empty index removes the old index file. Without settings, a
    // null or empty index leaves it alone, as the package named by options.ini has not changed.
    if (settings != nullptr || (index != nullptr && !index->IsEmpty())) {
        const CString problem =
            index != nullptr && !index->IsEmpty() ? indexFile.Write(*index) : indexFile.Remove();
        if (!problem.IsEmpty()) {
            // Harmless when no signature was given: written is still false, so nothing is restored
            // and nothing is appended.
            notTakenBack += signature.TakeBack();
            return {1, problem};
        }
    }
    const CString settingsPath = PackageSettingsPath(update);
    // The settings come last, so they need no Replaced of their own: no later step can fail and
    // require them to be put back.
    if (settings == nullptr || ReplaceFileInOneStep(settingsPath, *settings))
        return {};
    // Built before the two TakeBack calls, whose own file operations would overwrite the error
    // that GetLastError reports here.
    const Failure failure = {1, "writing " + settingsPath +
                                    " failed: " + SystemReason(GetLastError())};
    notTakenBack += indexFile.TakeBack();
    notTakenBack += signature.TakeBack();
    return failure;
}

CString FormatIndex(const Release& release, const PackageSettings& settings,
                    unsigned long long sequence) {
    PackageManifest index;
    index.versionId = settings.versionId;
    index.files = settings.files;
    index.dirs = settings.dirs;
    index.skipUnchanged = settings.skipUnchanged;
    index.prune = settings.prune;
    index.hasRings = settings.hasRings;
    index.rings = settings.rings;
    index.hasRollout = settings.hasRollout;
    index.rollout = settings.rollout;
    index.required = settings.required;
    index.sequence = sequence;
    for (const std::string& path : release.paths) {
        if (path.back() == '\\') {
            index.folders.push_back(settings.versionId + "\\" +
                                    CString(path.substr(0, path.size() - 1).c_str()));
            continue;
        }
        // A listed path without an entry in files has no size or digest to give, so it is left out
        // of the index.
        const auto file = release.files.find(path);
        if (file == release.files.end())
            continue;
        ManifestFile entry;
        entry.size = file->second.size;
        entry.sha256 = file->second.sha256;
        index.Add(settings.versionId + "\\" + path.c_str(), entry);
    }
    return FormatManifest(index);
}

bool IndexOfVersionFolder(const CString& update, const PackageSettings& settings,
                          unsigned long long sequence, CString& index, CString& why) {
    // Cleared first, so that a true result for a package that is not indexed hands back an empty
    // text and not the caller's old one.
    index = CString();
    // For version id 1.2 the files setting must be exactly 1.2\* and dirs must be empty; otherwise
    // the listing of one version folder would not describe what the package delivers.
    if (!(settings.files == settings.versionId + "\\*") || !settings.dirs.IsEmpty())
        return true;
    const CString folder = update + settings.versionId + "\\";
    if (!IsFolder(folder)) {
        why = folder + " is no folder";
        return false;
    }
    Release release;
    release.paths = ListTree(folder);
    why = ReadReleaseFiles(folder, release);
    if (!why.IsEmpty())
        return false;
    index = FormatIndex(release, settings, sequence);
    return true;
}

CString RecordPublication(const CString& update, unsigned long long sequence,
                          const CString* current) {
    History history = ReadHistory(update);
    history.sequence = sequence;
    std::vector<std::string>& ids = history.ids;
    // An id the history does not hold is not added. One it holds moves to the end: a, b, c with
    // current a becomes b, c, a. KeepLastVersions drops ids from the front, so the current version
    // is then the last to go.
    if (current && std::find(ids.begin(), ids.end(), current->GetString()) != ids.end()) {
        ids.erase(std::remove(ids.begin(), ids.end(), current->GetString()), ids.end());
        ids.push_back(current->GetString());
    }
    if (WriteHistory(update, history))
        return CString();
    return "writing " + update + kHistoryName + " failed: " + SystemReason(GetLastError());
}

CString KeepPublication(const CString& update, const CString& id, const CString& signatureFile) {
    // Checked before id becomes part of a file name in KeepSignature.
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
    // The has flags decide, not the values: a rings setting that is present but empty gives "rings
    // " and not "every PC".
    return text.IsEmpty() ? CString("every PC") : text;
}
