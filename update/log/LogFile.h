#pragma once
// Writing the opt-in update log that the installed settings name with "log".

#include "framework/CString.h"
#include "update/log/LogBlock.h"

// Appends the run's block to the log file, when the installed settings name
// one: relative to launcherFolder or absolute (UNC included), with %NAME%
// environment variables expanded. Fills in the header's time, computer, user
// and launcher. A log that cannot be written changes nothing else.
void WriteUpdateLog(const CString& launcherFolder, const CString& installedSettings,
                    LogHeader header, const CopyReport& report, const RunVerdict& verdict);

// Where the log setting leads: expanded, and relative to launcherFolder
// unless absolute. Empty for an empty setting.
CString ResolveLogPath(const CString& setting, const CString& launcherFolder);
