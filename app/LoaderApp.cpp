#include "app/LoaderApp.h"

#include "app/Launch.h"
#include "app/LaunchPlan.h"
#include "app/WindowsVersion.h"
#include "settings/ModulePath.h"
#include "update/UpdateCheck.h"

namespace {

const MessageMapEntry kLoaderAppEntries[] = {
    {ID_HELP, static_cast<CommandHandler>(&CWinApp::OnHelp)},
};

bool RunningOnNt6() {
    return IsWindowsVersion(OSVER_NT6) != FALSE;
}

} // namespace

CLoaderApp theApp;

const MessageMap CLoaderApp::messageMap = {&CWinApp::messageMap, kLoaderAppEntries,
                                           sizeof(kLoaderAppEntries) /
                                               sizeof(kLoaderAppEntries[0])};

CLoaderApp::~CLoaderApp() = default;

const MessageMap* CLoaderApp::GetMessageMap() const {
    return &messageMap;
}

BOOL CLoaderApp::InitInstance() {
    // A cut path names another folder: neither update nor start anything there.
    if (!ModulePathFits())
        return FALSE;

    RunUpdateCheck();

    char folder[MAX_PATH];
    GetModuleDirectory(folder, sizeof(folder));
    CarryOutLaunch(PlanLaunch(folder, m_lpCmdLine, RunningOnNt6));
    return FALSE;
}
