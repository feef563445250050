#pragma once
// Versions as the status record tells them: the launcher's own, from its
// version resource, and the system's, as it is (not as a program without a
// compatibility manifest is told).

#include "framework/CString.h"

// "1.4.0.0"; "?" when the running module has no version resource.
CString ModuleVersionText();
// "10.0.19045"; "?" when the system does not say.
CString WindowsVersionText();
