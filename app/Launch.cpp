#include "app/Launch.h"

#include "system/MessagePump.h"
#include "system/LoadedApis.h"
#include "update/copy/LockRetry.h"

#include <windows.h>
#include <shellapi.h>

#ifndef _WIN64
static_assert(sizeof(STARTUPINFOA) == 68, "start-up record as the 32-bit system expects it");
static_assert(sizeof(SHELLEXECUTEINFOA) == 60, "shell record as the 32-bit system expects it");
#endif

namespace {

void Tell(void (*hook)(void* context), const LaunchHooks& hooks) {
    if (hook != nullptr)
        hook(hooks.context);
}

void StartDirectly(const CString& commandLine, const LaunchHooks& hooks) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};

    // A program an update just replaced may be held a moment by a scanner:
    // its start waits that out as the copy does. CreateProcessA may write
    // into the command line, so each try gets a copy of its own.
    LockBackoff backoff;
    BOOL started = FALSE;
    for (;;) {
        CString writable(commandLine);
        char* buffer = writable.GetBuffer(writable.GetLength());
        started = CreateProcessA(nullptr, buffer, nullptr, nullptr, FALSE,
                                 CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                                 &startup, &process);
        if (started || !IsBriefLock(LockedStep::Open, GetLastError(), false))
            break;
        const unsigned long wait = backoff.NextWaitMs();
        if (wait == 0)
            break;
        Sleep(wait);
    }
    if (!started) {
        Tell(hooks.afterStart, hooks);
        return;
    }
    // The handles stay open until the launcher ends.
    SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
    Tell(hooks.afterStart, hooks);
    Tell(hooks.waitBegins, hooks);
    WaitForProcess(process.hProcess);
    Tell(hooks.waitEnded, hooks);
}

// The shell is loaded only for a shell start: it brings many more DLLs with
// it, which a direct start does not need.
void StartThroughShell(const LaunchPlan& plan, const LaunchHooks& hooks) {
    const ShellExecuteExFunction shellExecute = ShellExecuteExEntry();
    if (shellExecute == nullptr) {
        Tell(hooks.afterStart, hooks);
        return;
    }
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = 0;
    info.hwnd = nullptr;
    info.lpVerb = plan.verb;
    info.lpFile = plan.file;
    info.lpParameters =
        plan.parameters.IsEmpty() ? nullptr : static_cast<const char*>(plan.parameters);
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    info.hInstApp = nullptr;
    shellExecute(&info);
    Tell(hooks.afterStart, hooks);
}

} // namespace

void CarryOutLaunch(const LaunchPlan& plan, const LaunchHooks& hooks) {
    if (plan.direct)
        StartDirectly(plan.commandLine, hooks);
    else
        StartThroughShell(plan, hooks);
}
