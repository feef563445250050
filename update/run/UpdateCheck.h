#pragma once
// The update check that opens every start, before the main program is launched.

#include "framework/CString.h"
#include "settings/InstalledSettings.h"

// Applies a pending update from the update folder that installed names into
// launcherFolder (with a trailing backslash); never prevents the launch.
void RunUpdateCheck(const CString& launcherFolder, const InstalledSettings& installed);
