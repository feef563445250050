/*
 * Carries a publication from taking the update folder's lock to recording it in the history.
 * BeginPublication takes the lock and chooses the sequence number, IndexOfVersionFolder builds the
 * index text with that number, MakeCurrent writes the files that make the package current, and
 * RecordPublication stores the number. The caller owns the lock object and must keep it through
 * all these steps, or another publish could choose the same number. The settings are written last
 * in MakeCurrent, and a failure there restores the files written before them.
 */
#include "tools/pack/Publication.h"

#include "settings/PackageSettings.h"
#include "settings/SettingValues.h"
#include "system/FileInfo.h"
#include "system/TextFile.h"
#include "tools/pack/History.h"
#include "tools/pack/Package.h"
#include "update/package/PackageManifest.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The highest sequence a sequence may be: 18 digits.
const unsigned long long kLastSequence = 999999999999999999ULL;

} // namespace

// Sets sequence only on success, to one more than the highest number found in the history and in
// the signature file: with 7 in the history and 9 in the signature, the new one is 10.
Failure BeginPublication(PublishLock& lock, const CString& update, int waitSeconds,
                         const PublisherKey* key, unsigned long long& sequence) {
    unsigned long error = 0;
    if (!lock.Take(update, static_cast<unsigned>(waitSeconds), error))
        return {1,
                "the lock " + update + kLockName + " was not taken in " +
                    std::to_string(waitSeconds).c_str() +
                    " s (another publish to this update folder holds it?): " + SystemReason(error)};
    unsigned long long highest = ReadHistory(update).sequence;
    const ReadSignature current =
        ReadSignatureFile(update + kSignatureFileName, key ? key->publicKey : Bytes());
    // Without the signature file's number the next one might repeat or fall below it, so an
    // unreadable file stops the publication.
    if (current.state == SignatureState::Unreadable)
        return {1, SignatureProblem(update + kSignatureFileName, current)};
    // The number counts whether or not the signature was verified; in other states the history
    // alone decides.
    if (current.state == SignatureState::Verified || current.state == SignatureState::NotVerified)
        highest = std::max(highest, current.manifest.sequence);
    // Checked before the addition, so a number above the limit is never handed out.
    if (highest >= kLastSequence)
        return {1, "the sequence " + FormatSequence(highest) + " of " + update +
                       " is the last a sequence can be"};
    sequence = highest + 1;
    return {};
}

namespace {

// A file of the update folder replaced in one step, as it was before.
struct Replaced {
    CString path;
    // Set only once the file has really changed, so that TakeBack leaves the file alone after a
    // failed or needless step.
    bool written = false;
    // Tells TakeBack how to undo: a file that was there gets its previous text again, a new one is
    // deleted.
    bool had = false;
    CString previous;

    // Empty, or why it failed.
    CString Write(const CString& text) {
        had = KindOf(path) != PathKind::Missing;
        // The old text is read before anything is changed; if that fails, the file stays as it is,
        // since it could not be restored.
        if (had && !ReadWholeFile(path, kSignatureFileLimit, previous))
            return "reading " + path + " failed: " + SystemReason(GetLastError());
        if (!ReplaceFileInOneStep(path, text))
            return "writing " + path + " failed: " + SystemReason(GetLastError());
        written = true;
        return CString();
    }
    CString Remove() {
        had = KindOf(path) != PathKind::Missing;
        // A file that is already missing counts as success, and leaves nothing to take back.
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
        if (had ? ReplaceFileInOneStep(path, previous) : DeleteFileA(path) != FALSE)
            return CString();
        return "; restoring " + path + " failed: " + SystemReason(GetLastError());
    }
};

} // namespace

// A null signatureFile leaves the signature as it is, and null settings leave the settings. The
// index is written when it has text; when it is null or empty it is removed if settings are given,
// and otherwise left alone. What could not be restored after a failure is added to notTakenBack,
// apart from the failure itself.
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
    if (settings != nullptr || (index != nullptr && !index->IsEmpty())) {
        // New settings without an index must not stand beside the index of an earlier package, so
        // that one is removed.
        const CString problem =
            index != nullptr && !index->IsEmpty() ? indexFile.Write(*index) : indexFile.Remove();
        if (!problem.IsEmpty()) {
            notTakenBack += signature.TakeBack();
            return {1, problem};
        }
    }
    const CString settingsPath = PackageSettingsPath(update);
    if (settings == nullptr || ReplaceFileInOneStep(settingsPath, *settings))
        return {};
    // The message is built before the files are restored, because those calls can change the last
    // error.
    const Failure failure = {1, "writing " + settingsPath +
                                    " failed: " + SystemReason(GetLastError())};
    notTakenBack += indexFile.TakeBack();
    notTakenBack += signature.TakeBack();
    return failure;
}

// Names are given relative to the update folder: for version id v2, the folder "bin\" becomes
// "v2\bin" and the file "bin\a.dll" becomes "v2\bin\a.dll". A file listed in paths but without
// content in files is left out.
CString FormatIndex(const Release& release, const PackageSettings& settings,
                    unsigned long long sequence) {
    PackageManifest index;
    index.versionId = settings.versionId;
    index.files = settings.files;
    index.dirs = settings.dirs;
    index.skipUnchanged = settings.skipUnchanged;
    index.hasRings = settings.hasRings;
    index.rings = settings.rings;
    index.hasRollout = settings.hasRollout;
    index.rollout = settings.rollout;
    index.sequence = sequence;
    for (const std::string& path : release.paths) {
        if (path.back() == '\\') {
            index.folders.push_back(settings.versionId + "\\" +
                                    CString(path.substr(0, path.size() - 1).c_str()));
            continue;
        }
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
    index = CString();
    // An index is made only when the package is exactly one whole version folder. For other
    // settings the result is true with an empty index, which MakeCurrent, given settings, takes as
    // the order to remove the old one.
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

// Needs the lock from BeginPublication still held, since it reads the history, changes it and
// writes it back.
CString RecordPublication(const CString& update, unsigned long long sequence,
                          const CString* current) {
    History history = ReadHistory(update);
    // The stored number never goes down, even when a smaller one is passed.
    history.sequence = std::max(history.sequence, sequence);
    std::vector<std::string>& ids = history.ids;
    // Moves current to the end as the newest: a, b, c with current a becomes b, c, a. An id the
    // history does not list is not added.
    if (current && std::find(ids.begin(), ids.end(), current->GetString()) != ids.end()) {
        ids.erase(std::remove(ids.begin(), ids.end(), current->GetString()), ids.end());
        ids.push_back(current->GetString());
    }
    if (WriteHistory(update, history))
        return CString();
    return "writing " + update + kHistoryName + " failed: " + SystemReason(GetLastError());
}

// Joins the limits that are set, as in "rings a; rollout 10%"; with neither set, the package is
// for every PC.
CString AdmittedText(const PackageSettings& settings) {
    CString text;
    if (settings.hasRings)
        text += "rings " + settings.rings;
    if (settings.hasRollout)
        text += (text.IsEmpty() ? "" : "; ") + CString("rollout ") + settings.rollout + "%";
    return text.IsEmpty() ? CString("every PC") : text;
}
