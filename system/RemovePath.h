#pragma once
// Links, and removing what stands at a path without ever following one: a
// junction or a symbolic link goes as a link, whatever it points to stays.

#include "framework/CString.h"

// Whether attributes (as GetFileAttributes gives them) are a link's.
bool IsLink(unsigned long attributes);

// Removes path, a file or a folder with all it holds. Returns 0 (also when
// nothing was there), or the system's error of the first step that failed.
unsigned long RemovePath(const CString& path);
