#pragma once
// A picture of the whole screen, for the artifacts of the tests that show
// the launcher's windows.

#include <windows.h>

// The whole screen as a 24-bit BMP file; false when it could not be taken or written.
bool SaveScreenshot(const char* path);
