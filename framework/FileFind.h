#pragma once
// Wildcard folder search with a look-ahead of one entry: FindNextFile makes
// the next entry current and tells whether yet another one follows. The
// object owns the platform's search and closes it on every way out.

#include "framework/CString.h"

#include <windows.h>

class CFileFind {
public:
    CFileFind();
    ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts a search; FALSE when nothing matches or the pattern is refused.
    BOOL FindFile(const char* pattern);
    // Makes the next entry current; FALSE when no further entry follows it.
    BOOL FindNextFile();

    CString GetFileName() const;
    // The search folder followed by the current entry's name.
    CString GetFilePath() const;
    BOOL IsDirectory() const;
    // The current entry's size and last write time, as the search found them.
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(FILETIME* timeStamp) const;
    // True when the current entry carries any of the attribute bits in mask.
    BOOL MatchesMask(DWORD mask) const;
    void Close();

private:
    HANDLE m_search;
    WIN32_FIND_DATAA m_current;
    WIN32_FIND_DATAA m_next;
    bool m_hasNext;
    CString m_folder;
};
