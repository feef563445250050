#pragma once
// Files for their owner alone: secrets such as a private key, and what is
// kept beside it.

#include "framework/CString.h"

// A new file path with text that only the current user can read and write:
// one entry for the user of this process, and none inherited from the
// folder. False when it exists or cannot be written.
bool WriteNewOwnerOnlyFile(const CString& path, const CString& text);
// Replaces path (or makes it) in one step with text that only the current
// user can read and write, as above: the text goes to a new file beside it
// first, which then takes its name. False with the system's error
// (GetLastError) when it cannot be written.
bool ReplaceOwnerOnlyFile(const CString& path, const CString& text);
