#pragma once
// The "files" and "dirs" lists of an update package: entries separated by any
// ";" or ",", used exactly as written (blanks and quotes included).

#include "framework/CString.h"
#include "framework/CStringArray.h"

// The update run's one work buffer, which takes both lists in turn.
const int kUpdateListBufferSize = 1024;
// Bounds of the copy into that buffer, terminator included: the longest lists
// taken are 1019 and 1021 bytes.
const int kFileListBound = 1020;
const int kFolderListBound = 1022;

// Copies at most bound - 1 bytes of value into buffer (the bound is clamped to
// bufferSize) and returns the entries of that copy in list order; empty
// entries are skipped. An entry that the bound cuts short is dropped, so that
// only names as written are used.
CStringArray SplitUpdateList(const char* value, int bound, char* buffer, int bufferSize);

// The entries of a "files" value, and of a "dirs" value, as the run takes them.
CStringArray SplitFileList(const CString& files);
CStringArray SplitFolderList(const CString& dirs);
