/*
 * Turns the folder and argument text into a plan: arguments without the token start directly,
 * while empty arguments or the token go through the shell.
 */
#include "app/LaunchPlan.h"

const char kMainProgramName[] = "_prog.exe";
const char kElevationToken[] = "_RUN_AS_ADMIN";

LaunchPlan PlanLaunch(const char* folder, const char* argumentText, bool (*runningOnNt6)()) {
    CString arguments(argumentText);
    CString target(folder);
    target += '\\';
    target += kMainProgramName;
    target.Insert(0, '"');
    target += '"';

    const int tokenPosition = arguments.Find(kElevationToken);

    LaunchPlan plan;
    if (tokenPosition < 0 && !arguments.IsEmpty()) {
        plan.direct = true;
        plan.commandLine = target + " " + arguments;
        return plan;
    }
    // Only the token is cut: "_RUN_AS_ADMIN /x" leaves " /x", its space kept.
    arguments.Replace(kElevationToken, "");
    plan.file = target;
    plan.verb = (tokenPosition >= 0 && runningOnNt6()) ? "runas" : "open";
    plan.parameters = arguments;
    return plan;
}
