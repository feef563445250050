#include "app/LoaderApp.h"

#include "app/Launch.h"
#include "app/LaunchPlan.h"
#include "app/WindowsVersion.h"
#include "system/LoadedApis.h"
#include "system/ModulePath.h"
#include "system/PathStrings.h"
#include "settings/UpdateSettings.h"
#include "update/run/UpdateCheck.h"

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
    // The launcher lives in a folder that users and updates write to: before
    // anything can load a DLL, DLLs come from the system folder only.
    RestrictDllSearch();

    // A cut path names another folder: neither update nor start anything there.
    if (!ModulePathFits())
        return FALSE;

    // The one reading of the launcher's folder: the update goes into it, the
    // settings file lies in it and the main program starts from it.
    char folder[MAX_PATH];
    GetModuleDirectory(folder, sizeof(folder));
    const CString launcherFolder = AddTrailingBackslash(folder);
    RunUpdateCheck(launcherFolder, InstalledSettingsPath(launcherFolder));

    CarryOutLaunch(PlanLaunch(folder, m_lpCmdLine, RunningOnNt6));
    return FALSE;
}
