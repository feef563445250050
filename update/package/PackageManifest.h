#pragma once
// What a signed package's signature covers, as text: the version id, the two
// lists as written, every published file by its name relative to the update
// folder, with its size and SHA-256, and the package's other signed settings.
// The signature file holds this text and, on its last line, the signature
// over it.
//
// The other settings travel as file lines named "|key=value": no file can
// carry that name, so a launcher that predates a key reads the manifest as
// before and passes the key over, while one that knows it is bound by it.

#include "framework/CString.h"

#include <map>
#include <vector>
#include <string>

// The signature file's name, beside the package's options.ini.
extern const char kSignatureFileName[];
// The index's name, beside it too: the same text without a signature, for
// readers that cannot list the update folder (a web server).
extern const char kIndexFileName[];

struct ManifestFile {
    CString name; // as published
    unsigned long long size = 0;
    CString sha256; // lower-case hexadecimal
};

struct PackageManifest {
    CString versionId;
    CString files; // the "files" list as the launcher reads it
    CString dirs;
    // "|skipunchanged=1": the package's "skipunchanged" is on.
    bool skipUnchanged = false;
    // "|prune=1": the package's "prune" is on.
    bool prune = false;
    // "|product=NAME": the product the package was signed for; empty: none.
    CString product;
    // "|rings=..." and "|rollout=...": who takes the package, as its
    // options.ini must name them.
    bool hasRings = false;
    CString rings;
    bool hasRollout = false;
    CString rollout;
    // "|required=1": the package's "required" is on.
    bool required = false;
    // "|sequence=N": raised by every publication to the update folder, so a
    // launcher can refuse an older one put back; 0 for none.
    unsigned long long sequence = 0;
    // "|folder=NAME": a folder the package's lists make, by its name
    // relative to the update folder, as an index names them.
    std::vector<CString> folders;
    // By relative name, compared without regard to ASCII case as the file
    // system compares names.
    std::map<std::string, ManifestFile> entries;

    // The entry of a relative name, or null.
    const ManifestFile* Find(const CString& name) const;
    void Add(const CString& name, const ManifestFile& file);
};

// The text that is signed; lines end in CR LF.
CString FormatManifest(const PackageManifest& manifest);

// Splits a signature file into the signed text and the signature (base64),
// and reads the text. False when the file is not one.
bool ParseSignatureFile(const CString& content, PackageManifest& manifest, CString& signedText,
                        CString& signature);

// Reads an index: the manifest's text alone, with no signature line. False
// when the text is not one.
bool ParseIndexFile(const CString& content, PackageManifest& manifest);

// The signature file's content: the signed text and the signature line.
CString FormatSignatureFile(const CString& signedText, const CString& signature);
