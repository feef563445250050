#pragma once
// Which Windows the launcher runs on, as a test of version flags.

#include "app/WindowsVersionFlags.h"

#include <windows.h>

// Queries the running system; a failed query matches nothing.
BOOL IsWindowsVersion(int flags);
