#include "app/LoaderApp.h"

#include "app/BlockedStart.h"
#include "app/Launch.h"
#include "app/LaunchPlan.h"
#include "app/WindowsVersion.h"
#include "system/LoadedApis.h"
#include "system/ModulePath.h"
#include "system/PathStrings.h"
#include "settings/InstalledSettings.h"
#include "update/copy/TempCopies.h"
#include "update/run/UpdateCheck.h"
#include "update/stage/Prefetcher.h"
#include "update/status/StatusFile.h"

namespace {

bool RunningOnNt6() {
    return IsWindowsVersion(OSVER_NT6) != FALSE;
}

// What the launch hooks work with.
struct AroundLaunch {
    const CString& launcherFolder;
    const UpdateCheckResult& check;
    CPrefetcher& prefetcher;
};

void WriteStatus(const CString& launcherFolder, const UpdateCheckResult& check,
                 StatusOutcome outcome) {
    if (check.status.IsEmpty())
        return;
    StatusFacts facts;
    facts.installed = check.installedId;
    facts.package = check.packageId;
    facts.updatePath = check.updatePath;
    facts.source = check.source;
    facts.ring = check.ring;
    facts.outcome = outcome;
    facts.reason = check.reason;
    facts.retries = check.retries;
    facts.left = check.left;
    WriteStatusRecord(launcherFolder, check.status, facts);
}

// The update check, again at once for as long as a required package blocks
// the start and the user asks for it. False when the user gave up: the
// program is not started.
bool CheckUntilStartable(const CString& launcherFolder, UpdateCheckResult& check) {
    for (;;) {
        check = RunUpdateCheck(launcherFolder,
                               ReadInstalledSettings(InstalledSettingsPath(launcherFolder)));
        if (check.start.start)
            return true;
        // The publisher sees the blocked PC even while the message waits.
        WriteStatus(launcherFolder, check, StatusOutcome::Blocked);
        if (!AskToRetryBlockedStart(check.start.advice, check.reason))
            return false;
    }
}

void AfterStart(void* context) {
    const AroundLaunch& job = *static_cast<const AroundLaunch*>(context);
    WriteStatus(job.launcherFolder, job.check, job.check.outcome);
    if (job.check.asideStayed)
        RemoveHeldAsideLaunchers(job.launcherFolder);
}

void StartPrefetch(void* context) {
    static_cast<AroundLaunch*>(context)->prefetcher.Start();
}

void StopPrefetch(void* context) {
    static_cast<AroundLaunch*>(context)->prefetcher.Stop();
}

} // namespace

CLoaderApp theApp;

CLoaderApp::~CLoaderApp() = default;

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
    UpdateCheckResult check;
    if (!CheckUntilStartable(launcherFolder, check))
        return FALSE;

    // The status record only once the program runs: a slow or unreachable
    // status share never delays it. Nor does an old launcher that is still
    // held, nor the package's next update, which is fetched ahead while the
    // launcher waits anyway.
    CPrefetcher prefetcher(launcherFolder, check.prefetchSeconds);
    AroundLaunch around{launcherFolder, check, prefetcher};
    LaunchHooks hooks;
    hooks.afterStart = AfterStart;
    if (check.prefetchSeconds != 0) {
        hooks.waitBegins = StartPrefetch;
        hooks.waitEnded = StopPrefetch;
    }
    hooks.context = &around;
    CarryOutLaunch(PlanLaunch(folder, m_lpCmdLine, RunningOnNt6), hooks);
    return FALSE;
}
