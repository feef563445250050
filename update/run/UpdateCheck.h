#pragma once
// The update check that opens every start, before the main program is launched.

#include "framework/CString.h"
#include "settings/InstalledSettings.h"
#include "update/copy/DiskActions.h"

// Applies a pending update from the update folder that installed names into
// launcherFolder (with a trailing backslash); never prevents the launch.
// beforeCopy, when set, is told of each file before it is copied.
void RunUpdateCheck(const CString& launcherFolder, const InstalledSettings& installed,
                    CopyHook beforeCopy = nullptr);
