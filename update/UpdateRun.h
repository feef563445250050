#pragma once
// The automated update run, started by the update check when the package's
// version id differs from the installed one.

#include "framework/CString.h"

// Shows the progress box, copies every "files" entry and then every "dirs"
// entry of the package from the update folder into launcherFolder (with a
// trailing backslash), and deletes the box. Reports nothing: a copy that
// fails is passed over.
void RunAutomatedUpdate(const CString& launcherFolder, const CString& installedSettings);
