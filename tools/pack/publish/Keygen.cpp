// loader-pack keygen KEYFILE: a new ECDSA P-256 key pair. The private key
// goes to KEYFILE, for the publisher alone, with the record of the sequences
// it signs beside it (SequenceRecord.h); the public key is printed as one
// base64 line, for the "publickey" key of the installed settings.
#include "tools/pack/base/Commands.h"

#include "settings/PackageSettings.h"
#include "settings/SettingsFile.h"
#include "system/FileInfo.h"
#include "system/PathStrings.h"
#include "tools/pack/base/Output.h"
#include "tools/pack/base/Package.h"
#include "tools/pack/publish/SequenceRecord.h"
#include "tools/pack/record/Signing.h"
#include "update/package/PackageManifest.h"

#include <windows.h>

#include <cstdio>

namespace {

// A folder that publish writes or launchers read a package from.
bool IsUpdateFolder(const CString& folder) {
    return KindOf(folder + kSignatureFileName) != PathKind::Missing ||
           KindOf(folder + kHistoryName) != PathKind::Missing ||
           ReadPackageVersionId(folder) != kNoValue;
}

// The update folder that holds path, at any depth; empty when none does.
CString UpdateFolderAbove(const CString& path) {
    CString folder;
    CString name;
    SplitPath(WithoutTrailingBackslash(FullFolder(path)), folder, name);
    // Up to the root; "\\" and "\" alone are no folders.
    while (folder.GetLength() >= 3) {
        if (IsUpdateFolder(folder))
            return folder;
        CString parent;
        SplitPath(WithoutTrailingBackslash(folder), parent, name);
        if (parent.GetLength() >= folder.GetLength())
            break;
        folder = parent;
    }
    return CString();
}

struct Generated {
    Failure failure;
    CString keyFile;
    CString publicKey;
};

Generated Keygen(const KeygenArguments& arguments) {
    Generated generated;
    generated.keyFile = arguments.keyFile.c_str();
    // Whoever reads the share would read the key.
    const CString update = UpdateFolderAbove(generated.keyFile);
    if (!update.IsEmpty()) {
        generated.failure = {2, generated.keyFile + ": " + update +
                                    " is an update folder, open to its readers; keep the key "
                                    "elsewhere"};
        return generated;
    }
    CString error;
    if (!WriteNewKeyFile(generated.keyFile, generated.publicKey, error)) {
        generated.failure = {1, generated.keyFile + ": " + error};
    } else if (!StartSequenceRecord(generated.keyFile, error)) {
        // A key without its record would be one more thing to get right later.
        DeleteFileA(generated.keyFile);
        generated.failure = {1, error + "; no key was made"};
    }
    return generated;
}

} // namespace

int RunKeygen(const KeygenArguments& arguments) {
    const Generated generated = Keygen(arguments);
    if (generated.failure.code != 0)
        return PrintFailure("keygen", generated.failure);
    if (arguments.json) {
        Json json;
        json["keyFile"] = Utf8(generated.keyFile);
        json["publicKey"] = Utf8(generated.publicKey);
        PrintJson(json);
    } else {
        std::printf("%s\n", generated.publicKey.GetString());
    }
    return 0;
}
