#pragma once
// The system's own words for an error code, as logs and messages show it.

#include "framework/CString.h"

// FormatMessage's text for error, without its line end and final full stop;
// "unknown error" when the system has none.
CString SystemErrorText(unsigned long error);
