/*
 * Finds system functions at run time, so that a missing library or entry shows as a null pointer
 * instead of keeping the program from starting. Bcrypt and Winhttp give a whole table of functions
 * or null; the Entry functions give a single function or null, which callers must test. Apart from
 * ShellExecuteExEntry, each looks up once and keeps the answer, a failure included, for the rest
 * of the process. RestrictDllSearch affects only libraries loaded after it, so it belongs before
 * the first of these calls.
 */
#include "system/LoadedApis.h"

#include <cstring>

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
// For SDK headers that lack the flag; whether the running system knows it is found out in
// LoadSystemLibrary.
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

template <class Function> bool Find(HMODULE module, const char* name, Function& function) {
    // function is set in either case, to null when the module or the name is missing, so a caller
    // may ignore the result and test the pointer.
    function = module == nullptr ? nullptr
                                 : reinterpret_cast<Function>(
                                       reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return function != nullptr;
}

BcryptFunctions LoadBcrypt() {
    BcryptFunctions f;
    // The module is not freed, as the table's pointers lead into it for as long as the process
    // runs.
    const HMODULE module = LoadSystemLibrary("bcrypt.dll");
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
    // Clears a table filled only in part. The search stops at the first missing name, so
    // OpenAlgorithmProvider could be set with later entries null, and Bcrypt, which tests that one
    // pointer, would hand the table out.
    if (!all)
        f = BcryptFunctions();
    return f;
}

WinhttpFunctions LoadWinhttp() {
    WinhttpFunctions f;
    const HMODULE module = LoadSystemLibrary("winhttp.dll");
    const bool all =
        Find(module, "WinHttpOpen", f.Open) && Find(module, "WinHttpConnect", f.Connect) &&
        Find(module, "WinHttpOpenRequest", f.OpenRequest) &&
        Find(module, "WinHttpAddRequestHeaders", f.AddRequestHeaders) &&
        Find(module, "WinHttpSendRequest", f.SendRequest) &&
        Find(module, "WinHttpReceiveResponse", f.ReceiveResponse) &&
        Find(module, "WinHttpQueryHeaders", f.QueryHeaders) &&
        Find(module, "WinHttpQueryDataAvailable", f.QueryDataAvailable) &&
        Find(module, "WinHttpReadData", f.ReadData) &&
        Find(module, "WinHttpSetOption", f.SetOption) &&
        Find(module, "WinHttpQueryOption", f.QueryOption) &&
        Find(module, "WinHttpSetTimeouts", f.SetTimeouts) &&
        Find(module, "WinHttpCloseHandle", f.CloseHandle) &&
        Find(module, "WinHttpQueryAuthSchemes", f.QueryAuthSchemes) &&
        Find(module, "WinHttpSetCredentials", f.SetCredentials) &&
        Find(module, "WinHttpGetIEProxyConfigForCurrentUser", f.GetIEProxyConfigForCurrentUser) &&
        Find(module, "WinHttpGetProxyForUrl", f.GetProxyForUrl);
    // As in LoadBcrypt, a partly filled table is cleared, here because Winhttp tests Open alone;
    // module is recorded only with a full table.
    if (!all)
        f = WinhttpFunctions();
    else
        f.module = module;
    return f;
}

} // namespace

HMODULE LoadSystemLibrary(const char* name) {
    HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // ERROR_INVALID_PARAMETER is how a system that does not know the flag answers. After another
    // error, such as a file not found, there is no second attempt.
    if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    // Systems without the search flag: the full path in the system folder.
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    // length leaves out the terminating zero, and the 1 is the backslash. For
    // "C:\Windows\system32" and "bcrypt.dll" the sum is 19 + 1 + 10 = 30; a sum of MAX_PATH would
    // leave no room for the zero.
    if (length == 0 || length + 1 + std::strlen(name) >= MAX_PATH)
        return nullptr;
    // Overwrites the zero that ended the folder; the copied name brings its own.
    path[length] = '\\';
    std::strcpy(path + length + 1, name);
    return LoadLibraryA(path);
}

void RestrictDllSearch() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    SetDefaultDllDirectoriesFunction setDefault = nullptr;
    // kernel32.dll is loaded in every Windows process, so its handle is asked for without loading
    // it or taking a reference.
    if (Find(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories", setDefault))
        setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryA("");
}

const BcryptFunctions* Bcrypt() {
    // Initialised once, thread-safe as the language makes function statics.
    static const BcryptFunctions functions = LoadBcrypt();
    // One pointer stands for the whole table, as LoadBcrypt leaves either all of them set or none.
    return functions.OpenAlgorithmProvider != nullptr ? &functions : nullptr;
}

const WinhttpFunctions* Winhttp() {
    static const WinhttpFunctions functions = LoadWinhttp();
    return functions.Open != nullptr ? &functions : nullptr;
}

ShellExecuteExFunction ShellExecuteExEntry() {
    ShellExecuteExFunction entry = nullptr;
    // Looked up anew on each call; entry stays null when the library or the name is missing.
    Find(LoadSystemLibrary("shell32.dll"), "ShellExecuteExA", entry);
    return entry;
}

namespace {

template <class Function> Function Kernel32Entry(const char* name) {
    Function found = nullptr;
    Find(GetModuleHandleA("kernel32.dll"), name, found);
    return found;
}

} // namespace

SetFileInformationFunction SetFileInformationByHandleEntry() {
    // A null answer is kept as well. RenameOpenFile and DeleteOpenFile turn it into
    // ERROR_CALL_NOT_IMPLEMENTED.
    static const auto entry =
        Kernel32Entry<SetFileInformationFunction>("SetFileInformationByHandle");
    return entry;
}

GetFileInformationFunction GetFileInformationByHandleExEntry() {
    static const auto entry =
        Kernel32Entry<GetFileInformationFunction>("GetFileInformationByHandleEx");
    return entry;
}

FinalPathFunction GetFinalPathNameByHandleEntry() {
    // The W entry works in wide characters, unlike the A functions called elsewhere here.
    static const auto entry = Kernel32Entry<FinalPathFunction>("GetFinalPathNameByHandleW");
    return entry;
}
