#pragma once
// Writing the opt-in update log that the installed settings name with "log".

#include "framework/CString.h"
#include "update/log/LogBlock.h"

// Appends the run's block to the log file that logSetting (the installed
// "log") names, if any: relative to launcherFolder or absolute (UNC
// included), with %NAME% environment variables expanded. Fills in the
// header's time, computer, user and launcher. A log that cannot be written
// changes nothing else.
// removals: the lines of what a package with prune removed, as formatted.
void WriteUpdateLog(const CString& launcherFolder, const CString& logSetting, LogHeader header,
                    const CopyReport& report, const RunVerdict& verdict,
                    const CString& removals = CString());
