#pragma once
// Who and where this start runs, as the log and the status record tell it.

#include "framework/CString.h"

// The computer's NetBIOS name; "?" when the system does not say.
CString ComputerName();
// The user the launcher runs as; "?" when the system does not say.
CString UserName();
// Free space for this user on the volume of folder, in MiB; 0 when unknown.
unsigned long long FreeMegabytes(const CString& folder);

// A path as a settings file gives it ("log", "status"): %NAME% expanded, and
// taken from folder unless absolute. Empty for an empty setting.
CString ExpandedSettingPath(const CString& setting, const CString& folder);
