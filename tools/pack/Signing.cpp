#include "tools/pack/Signing.h"

#include "framework/Base64.h"
#include "framework/Handle.h"
#include "framework/Sha256.h"
#include "tools/pack/Package.h"
#include "update/PackageManifest.h"

#include <windows.h>

#include <string>

namespace {

const char kKeyFileFirstLine[] = "loader-pack private key";

bool WriteText(const CString& path, const CString& text, DWORD disposition) {
    const CHandle file(
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.IsValid() &&
           WriteFile(file.Get(), text.GetString(), static_cast<DWORD>(text.GetLength()), &written,
                     nullptr) &&
           written == static_cast<DWORD>(text.GetLength());
}

} // namespace

bool WriteNewKeyFile(const CString& keyFile, CString& publicKey, CString& error) {
    EcdsaKeyPair pair;
    if (!GenerateEcdsaKeyPair(pair)) {
        error = "the system made no key pair";
        return false;
    }
    const CString text =
        CString(kKeyFileFirstLine) + "\r\n" + Base64Encode(pair.privateKey) + "\r\n";
    if (!WriteText(keyFile, text, CREATE_NEW)) {
        error = GetLastError() == ERROR_FILE_EXISTS ? "the key file exists already"
                                                    : "the key file cannot be written";
        return false;
    }
    publicKey = Base64Encode(pair.publicKey);
    return true;
}

bool ReadKeyFile(const CString& keyFile, Bytes& privateKey) {
    const CHandle file(CreateFileA(keyFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    char buffer[4096];
    DWORD read = 0;
    if (!ReadFile(file.Get(), buffer, sizeof(buffer) - 1, &read, nullptr))
        return false;
    buffer[read] = '\0';
    const std::string text = buffer;
    const std::string first = std::string(kKeyFileFirstLine) + "\r\n";
    if (text.rfind(first, 0) != 0)
        return false;
    return Base64Decode(text.substr(first.size()).c_str(), privateKey);
}

bool SignPublishedPackage(const CString& updateFolder, const CString& versionId,
                          const CString& files, const CString& dirs, const Bytes& privateKey) {
    PackageManifest manifest;
    manifest.versionId = versionId;
    manifest.files = files;
    manifest.dirs = dirs;
    for (const std::string& path : ListTree(updateFolder, versionId + "\\")) {
        if (path.back() == '\\')
            continue;
        Sha256Digest digest;
        ManifestFile file;
        if (!HashFile(updateFolder + path.c_str(), digest, file.size))
            return false;
        file.sha256 = HexOf(digest);
        manifest.Add(path.c_str(), file);
    }
    const CString signedText = FormatManifest(manifest);
    Bytes signature;
    if (!EcdsaSign(privateKey, signedText.GetString(), static_cast<size_t>(signedText.GetLength()),
                   signature))
        return false;
    // Beside the settings file, in one step, before the settings name the package.
    const CString path = updateFolder + kSignatureFileName;
    const CString temp = path + ".new";
    if (!WriteText(temp, FormatSignatureFile(signedText, Base64Encode(signature)), CREATE_ALWAYS))
        return false;
    if (MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(temp);
    return false;
}
