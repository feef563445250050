#pragma once
// What to start, decided from the launcher's folder and its argument text
// alone: a direct start with a whole command line, or a shell start with a verb.

#include "framework/CString.h"

extern const char kMainProgramName[]; // "_prog.exe"
extern const char kElevationToken[];  // "_RUN_AS_ADMIN"

struct LaunchPlan {
    bool direct = false;
    CString commandLine; // direct start: quoted target, a space, the argument text
    CString file;        // shell start: the quoted target
    CString verb;        // shell start: "runas" or "open"
    CString parameters;  // shell start: argument text without the token; empty means none
};

// folder: the launcher's folder without a trailing backslash. runningOnNt6 is
// asked only when the token occurs, so the version is queried only for a shell
// start that could elevate.
LaunchPlan PlanLaunch(const char* folder, const char* argumentText, bool (*runningOnNt6)());
