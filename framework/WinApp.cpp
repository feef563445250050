/*
 * Keeps one global pointer to the application object, set by its constructor, and runs that object
 * through start-up. The object must exist before AfxWinMain is called, which otherwise returns at
 * once.
 */
#include "framework/WinApp.h"

#include "framework/CommandLine.h"
#include "framework/SystemCodePage.h"

namespace {

CWinApp* g_application = nullptr;

} // namespace

CWinApp::CWinApp() {
    g_application = this;
}

CWinApp::~CWinApp() {
    // An object constructed later has taken over the registration and keeps it.
    if (g_application == this)
        g_application = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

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
        // SetErrorMode returns the former mode, so this first call serves to read it; the second
        // adds two flags to it.
        const UINT mode = SetErrorMode(0);
        SetErrorMode(mode | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        app->InitInstance();
        app->ExitInstance();
    } catch (...) {
    }
    return 0;
}
