#pragma once
// Small files read whole and written in one step: settings, signatures,
// keys, histories.

#include "framework/CString.h"

#include <windows.h>

// The whole content of path; false when it cannot be read or is longer than
// limit bytes.
bool ReadWholeFile(const CString& path, int limit, CString& content);

// A new file path with text; false when it exists or cannot be written.
bool WriteNewFile(const CString& path, const CString& text);
// The same, made with the given security (null: the folder's inherited entries).
bool WriteNewFile(const CString& path, const CString& text, SECURITY_ATTRIBUTES* security);

// Adds text at the end of the existing file path, in one write; false when it
// cannot be opened or written. Nothing is flushed: what a crash cuts off ends
// in a part of a line.
bool AppendToFile(const CString& path, const CString& text);

// Replaces path (or makes it) with text in one step: the text goes to a file
// beside it first, written through, which then takes its name. A reader
// sees the old content or the new, never a part. A reader holding the file
// for a moment delays the replace by up to about 2.5 s, instead of failing it.
// On failure, GetLastError tells why.
bool ReplaceFileInOneStep(const CString& path, const CString& text);
