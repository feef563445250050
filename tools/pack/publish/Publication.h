#pragma once
// What publish, rollout and rollback share as they change the current
// package of an update folder: its lock, the sequence each publication
// raises, and the two files that make a package current, written in order.
// A failure leaves the package as it was; its message is for the caller to
// end with what that means for its command.

#include "framework/CString.h"
#include "settings/PackageSettings.h"
#include "tools/pack/base/Output.h"
#include "tools/pack/publish/PublishLock.h"
#include "tools/pack/publish/Release.h"
#include "tools/pack/record/Signing.h"

// What a publication found as it began: its sequence, and the signatures
// of the share that it counted.
struct Beginning {
    unsigned long long sequence = 0;
    // package.sig as read, verified with the key when one was given.
    ReadSignature current;
    // The highest sequence of a kept signature (loader-pack.signed\*.sig)
    // that verifies with the key, and which one carries it; 0 and empty
    // without a key, or when none does.
    unsigned long long highestKept = 0;
    CString highestKeptPath;
};

// Begins a publication to update: takes its lock, waiting up to waitSeconds
// for another publication to end, and finds its sequence. With a key it is
// the key holder's: one above the highest of the key's sequence record and
// every signature on the share that verifies with the key (package.sig and
// the kept ones); no unsigned text of the share counts. A failure when the
// lock is not taken, when the record or package.sig is there but cannot be
// read, or when the sequence would pass the 18 digits a sequence has.
// Without a key nothing is checked against a sequence: it is one above the
// history's and package.sig's, for information, and stays at the last when
// they reach it.
Failure BeginPublication(PublishLock& lock, const CString& update, int waitSeconds,
                         const PublisherKey* key, Beginning& begun);

// Records sequence as the key's highest, before anything signed with it
// reaches the share: a sequence skipped is harmless, one used twice is not.
// A failure names the system's reason.
Failure ClaimSequence(const PublisherKey& key, unsigned long long sequence);

// Makes a package current in update: its package.sig (when signatureFile is
// given), then its options.ini (when settings is given), each in one step,
// so a launcher never sees the new settings without their signature. When
// options.ini cannot be written, package.sig goes back to what it was (what
// could not be taken back goes to notTakenBack, "; restoring ..."). The
// failure names the step that failed and why.
// The package's index (when given) goes between the two, in one step too,
// and back with package.sig; a package without one loses an older one, so
// no index names another package than options.ini.
Failure MakeCurrent(const CString& update, const CString* signatureFile, const CString* index,
                    const CString* settings, CString& notTakenBack);

// The index of the package that settings name, as publish lays it out
// (files=<id>\*, no dirs): every file of the release below the version
// folder with its size and SHA-256, every folder its lists make, and the
// settings lines.
CString FormatIndex(const Release& release, const PackageSettings& settings,
                    unsigned long long sequence);
// The same read from the version folder in update, for a rollout or a
// rollback. False, with why, when it cannot be read; true with an empty
// index for a package whose lists are not publish's (nothing to index).
bool IndexOfVersionFolder(const CString& update, const PackageSettings& settings,
                          unsigned long long sequence, CString& index, CString& why);

// Once a rollout or rollback made its package current: the history records
// its sequence (for information: no publication counts from it when it
// signs), and current (when given, and kept) becomes its last id.
// Empty, or the warning that it could not be written.
CString RecordPublication(const CString& update, unsigned long long sequence,
                          const CString* current);

// Once a signed rollout or rollback made its package current: its signature
// is kept for id, as publish keeps its own, so that the kept signatures
// carry the latest sequence of each version, and an older signature put
// back as package.sig is told from the latest. Empty, or the warning that it
// could not be kept.
CString KeepPublication(const CString& update, const CString& id, const CString& signatureFile);

// Who a package is for, as its settings say: "rings pilot; rollout 10%",
// "every PC" when they name neither.
CString AdmittedText(const PackageSettings& settings);
