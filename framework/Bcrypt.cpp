/*
 * Builds one table of function pointers from bcrypt.dll and hands out its address. Load fills the
 * table through Find, and Bcrypt keeps the result for the life of the process, a failed load
 * included, so a failure is not tried again.
 */
#include "framework/Bcrypt.h"

#include "framework/SystemLibrary.h"

namespace {

template <class Function> bool Find(HMODULE module, const char* name, Function& function) {
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return function != nullptr;
}

BcryptFunctions Load() {
    BcryptFunctions f;
    const HMODULE module = LoadSystemLibrary("bcrypt.dll");
    if (module == nullptr)
        return f;
    // The && chain stops at the first name not found, leaving the later pointers null.
    const bool all = Find(module, "BCryptOpenAlgorithmProvider", f.OpenAlgorithmProvider) &&
                     Find(module, "BCryptCloseAlgorithmProvider", f.CloseAlgorithmProvider) &&
                     Find(module, "BCryptCreateHash", f.CreateHash) &&
                     Find(module, "BCryptHashData", f.HashData) &&
                     Find(module, "BCryptFinishHash", f.FinishHash) &&
                     Find(module, "BCryptDestroyHash", f.DestroyHash) &&
                     Find(module, "BCryptGenerateKeyPair", f.GenerateKeyPair) &&
                     Find(module, "BCryptFinalizeKeyPair", f.FinalizeKeyPair) &&
                     Find(module, "BCryptExportKey", f.ExportKey) &&
                     Find(module, "BCryptImportKeyPair", f.ImportKeyPair) &&
                     Find(module, "BCryptDestroyKey", f.DestroyKey) &&
                     Find(module, "BCryptSignHash", f.SignHash) &&
                     Find(module, "BCryptVerifySignature", f.VerifySignature);
    // A partly filled table is emptied, so the one pointer tested in Bcrypt answers for all
    // thirteen. Without this, a missing later function would go unnoticed until it was called.
    if (!all)
        f = BcryptFunctions();
    return f;
}

} // namespace

const BcryptFunctions* Bcrypt() {
    // Initialised once, thread-safe as the language makes function statics.
    static const BcryptFunctions functions = Load();
    return functions.OpenAlgorithmProvider != nullptr ? &functions : nullptr;
}
