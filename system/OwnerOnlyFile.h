#pragma once
// Files for their owner alone: secrets such as a private key.

#include "framework/CString.h"

// A new file path with text that only the current user can read and write:
// one entry for the user of this process, and none inherited from the
// folder. False when it exists or cannot be written.
bool WriteNewOwnerOnlyFile(const CString& path, const CString& text);
