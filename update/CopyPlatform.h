#pragma once
// File-system steps shared by the file copy and the tree copy.

#include "framework/CString.h"

// True when path, and the full path the platform makes of it, are at most
// maxBytes long. Wine accepts paths that Windows refuses; checking here keeps
// the two alike and keeps anything from being cut.
bool FullPathFits(const CString& path, int maxBytes);

// Writes the path's attribute word back without the read-only bit; a path
// that does not exist is left alone.
void ClearReadOnly(const CString& path);
