#pragma once
// The installed options.ini beside the launcher, read once into a value that
// holds every key the launcher knows; written back key by key, by name.

#include "framework/CString.h"

#include <vector>

// The installed settings file of a launcher in launcherFolder.
CString InstalledSettingsPath(const CString& launcherFolder);

// A "sequence" that cannot be read: no package can be known to be newer.
constexpr unsigned long long kUnreadableSequence = ~0ULL;

// One place an update may come from, as the launcher tries it.
struct UpdateSource {
    bool web = false;
    // A folder: its path, taken from the folder of the settings file when
    // relative, ending in a backslash. An address: as written.
    CString location;
};

struct InstalledSettings {
    CString file; // where they were read from, and are written to
    // "updatepath": the sources it names, in the order they are tried; empty
    // when missing or empty.
    std::vector<UpdateSource> sources;
    // The first folder among them, ending in a backslash when not empty;
    // empty when none (or the key is missing). A relative path is taken from
    // the folder of file.
    CString updatePath;
    // "webtimeout": seconds a web source may take to answer each request
    // for the package's settings, signature and index.
    unsigned long webTimeoutSeconds = 3;
    // "verid", or kNoValue.
    CString versionId;
    // "publickey" (base64). Only a file without the key applies packages
    // unsigned: an empty or damaged key refuses every package.
    bool hasPublicKey = false;
    CString publicKey;
    // "product": with a key, only packages signed for this product apply;
    // empty when missing.
    CString product;
    // "log" as written; empty when missing.
    CString log;
    // "status" as written: the file that tells the publisher how this
    // install's starts go; empty when missing.
    CString status;

    // Whether the file names "updatepath" and "log" itself, and the former as
    // written: a package that replaces the file must not drop them.
    bool hasUpdatePath = false;
    CString updatePathAsWritten;
    bool hasLog = false;
    bool hasStatus = false;
    // "ring": the rollout ring this PC belongs to; empty when missing.
    bool hasRing = false;
    CString ring;
    // "sequence": with a key, the highest signed sequence applied here; 0
    // when missing, kUnreadableSequence when it is no sequence. Only the
    // launcher writes it.
    unsigned long long sequence = 0;
    // "signedhash": with a key, the SHA-256 of what the package applied at
    // that sequence signed; only that very package may come again with it.
    // Only the launcher writes it.
    CString signedHash;
    // "prefetch": seconds between looks at the package while the program
    // runs; 0 (missing or not an interval) leaves prefetching off.
    unsigned long prefetchSeconds = 0;
};

InstalledSettings ReadInstalledSettings(const CString& file);

// Records the installed "verid"; the outcome is not examined.
void WriteInstalledVersionId(const InstalledSettings& settings, const CString& versionId);
// Records the highest signed sequence applied, and the hash of what the
// package applied with it signed; false when either could not be written.
bool WriteInstalledSequence(const InstalledSettings& settings, unsigned long long sequence,
                            const CString& signedHash);

// Writes back each key that kept names and the file no longer has: what keeps
// a launcher reachable and its runs told and seen. A key that the file names itself,
// empty or not, stays as it is.
void RestoreKeptSettings(const InstalledSettings& kept);

// Why the installed settings file is not the one a package shipped over it,
// as a run leaves such a file: it must hold every key of shipped with its
// value, but for "verid" (the launcher records its own), and no other key but
// those RestoreKeptSettings writes back. Empty when it is that file.
CString SettingsNotAsShipped(const CString& installedFile, const CString& shippedFile);
