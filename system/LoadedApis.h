#pragma once
// Every system function the programs find at run time, in one place: what
// older systems lack, and DLLs needed only sometimes (bcrypt, shell32,
// winhttp). DLLs
// are loaded from the system folder alone, never from the program's folder,
// which users and updates write to, nor from the current folder; and never at
// start-up.

#include <windows.h>

#include <bcrypt.h>
#include <shellapi.h>
#include <winhttp.h>

// The module, or null when it cannot be loaded from the system folder.
HMODULE LoadSystemLibrary(const char* name);

// From here on, DLLs load from the system folder only: SetDefaultDllDirectories
// where the system has it, and the current folder out of the search always.
void RestrictDllSearch();

struct BcryptFunctions {
    decltype(&BCryptOpenAlgorithmProvider) OpenAlgorithmProvider = nullptr;
    decltype(&BCryptCloseAlgorithmProvider) CloseAlgorithmProvider = nullptr;
    decltype(&BCryptCreateHash) CreateHash = nullptr;
    decltype(&BCryptHashData) HashData = nullptr;
    decltype(&BCryptFinishHash) FinishHash = nullptr;
    decltype(&BCryptDestroyHash) DestroyHash = nullptr;
    decltype(&BCryptGenerateKeyPair) GenerateKeyPair = nullptr;
    decltype(&BCryptFinalizeKeyPair) FinalizeKeyPair = nullptr;
    decltype(&BCryptExportKey) ExportKey = nullptr;
    decltype(&BCryptImportKeyPair) ImportKeyPair = nullptr;
    decltype(&BCryptDestroyKey) DestroyKey = nullptr;
    decltype(&BCryptSignHash) SignHash = nullptr;
    decltype(&BCryptVerifySignature) VerifySignature = nullptr;
};

// The system's cryptography, or null when bcrypt.dll cannot be loaded or
// lacks one of the functions. Loaded once, on the first call.
const BcryptFunctions* Bcrypt();

struct WinhttpFunctions {
    decltype(&WinHttpOpen) Open = nullptr;
    decltype(&WinHttpConnect) Connect = nullptr;
    decltype(&WinHttpOpenRequest) OpenRequest = nullptr;
    decltype(&WinHttpAddRequestHeaders) AddRequestHeaders = nullptr;
    decltype(&WinHttpSendRequest) SendRequest = nullptr;
    decltype(&WinHttpReceiveResponse) ReceiveResponse = nullptr;
    decltype(&WinHttpQueryHeaders) QueryHeaders = nullptr;
    decltype(&WinHttpQueryDataAvailable) QueryDataAvailable = nullptr;
    decltype(&WinHttpReadData) ReadData = nullptr;
    decltype(&WinHttpSetOption) SetOption = nullptr;
    decltype(&WinHttpQueryOption) QueryOption = nullptr;
    decltype(&WinHttpSetTimeouts) SetTimeouts = nullptr;
    decltype(&WinHttpCloseHandle) CloseHandle = nullptr;
    decltype(&WinHttpQueryAuthSchemes) QueryAuthSchemes = nullptr;
    decltype(&WinHttpSetCredentials) SetCredentials = nullptr;
    decltype(&WinHttpGetIEProxyConfigForCurrentUser) GetIEProxyConfigForCurrentUser = nullptr;
    decltype(&WinHttpGetProxyForUrl) GetProxyForUrl = nullptr;
    HMODULE module = nullptr; // for the texts of its error codes
};

// WinHTTP, or null when winhttp.dll cannot be loaded or lacks one of the
// functions. Loaded once, on the first call: a start that reaches no web
// server never loads it.
const WinhttpFunctions* Winhttp();

// The shell's ShellExecuteExA, or null; shell32 brings many DLLs with it, so
// it is loaded only when this is first asked for.
using ShellExecuteExFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOA*);
ShellExecuteExFunction ShellExecuteExEntry();

// SetFileInformationByHandle (Windows Vista and later), or null.
using SetFileInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
SetFileInformationFunction SetFileInformationByHandleEntry();

// GetFileInformationByHandleEx (Windows Vista and later), or null.
using GetFileInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
GetFileInformationFunction GetFileInformationByHandleExEntry();

// GetFinalPathNameByHandleW (Windows Vista and later), or null.
using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
FinalPathFunction GetFinalPathNameByHandleEntry();
