#pragma once
// The update check that opens every start, before the main program is launched.

#include "framework/CString.h"

// Applies a pending update from the update folder that installedSettings
// names into launcherFolder (with a trailing backslash); never prevents the
// launch.
void RunUpdateCheck(const CString& launcherFolder, const CString& installedSettings);
