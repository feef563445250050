#include "framework/WinApp.h"

#include "framework/CommandLine.h"
#include "framework/SystemCodePage.h"

namespace {

CWinApp* g_application = nullptr;

const MessageMapEntry kWinAppEntries[] = {
    {ID_HELP, static_cast<CommandHandler>(&CWinApp::OnHelp)},
};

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
