#pragma once
// Path rules on byte strings: the backslash is the only separator; nothing here
// touches the file system, removes doubled separators or resolves "." and "..".

#include "framework/CString.h"

// Splits at the last backslash found by the character-aware search: folder gets
// the path through that backslash, name what follows. Without a backslash both
// outputs keep what they held.
void SplitPath(const CString& path, CString& folder, CString& name);

// A non-empty path whose last byte is not a backslash gets one; empty stays empty.
CString AddTrailingBackslash(const char* path);

// folder, exactly one added backslash unless folder's last byte already is one, name.
CString JoinPath(const CString& folder, const CString& name);

// What follows the last backslash, searched byte by byte; a trailing backslash
// belongs to the result. Without an earlier backslash: the whole path.
CString LastPathComponent(const CString& path);

// Cuts a zero-terminated path at its last backslash, scanning backwards byte by
// byte and never examining the first byte (so a path without one becomes empty).
void CutAtLastBackslash(char* path);
