#include "framework/WinApp.h"

#include "framework/CommandLine.h"
#include "framework/SystemCodePage.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

CWinApp* g_application = nullptr;

const MessageMapEntry kWinAppEntries[] = {
    {ID_HELP, static_cast<CommandHandler>(&CWinApp::OnHelp)},
};

// The launcher lives in a folder that users and updates write to: DLLs are
// loaded from the system folder only, never from beside the executable or
// from the current folder.
void RestrictDllSearch() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC proc = kernel ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    if (proc != nullptr)
        reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void (*)()>(proc))(
            LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryA("");
}

} // namespace

const MessageMap CWinApp::messageMap = {&CCmdTarget::messageMap, kWinAppEntries,
                                        sizeof(kWinAppEntries) / sizeof(kWinAppEntries[0])};

CWinApp::CWinApp() {
    g_application = this;
}

CWinApp::~CWinApp() {
    if (g_application == this)
        g_application = nullptr;
}

const MessageMap* CWinApp::GetMessageMap() const {
    return &messageMap;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

// No help file comes with the launcher.
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() {
    return g_application;
}

int AfxWinMain() {
    RestrictDllSearch();
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 0;
    // The exit code is 0 whatever happens; nothing of the system's own catches.
    try {
        app->m_lpCmdLine = FindArgumentText(GetCommandLineA());
        UseSystemCodePageForSearches();
        const UINT mode = SetErrorMode(0);
        SetErrorMode(mode | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        app->InitInstance();
        app->ExitInstance();
    } catch (...) {
    }
    return 0;
}
