#pragma once
// What the file system knows a file or folder by, whatever path leads to it:
// links, short names and "." steps make one reachable under many paths.

#include "framework/CString.h"

struct FileIdentity {
    unsigned long volume = 0;
    unsigned long indexHigh = 0;
    unsigned long indexLow = 0;
};

// False when nothing can be opened at path, or the file system reports no
// index (such a file cannot be told apart by it).
bool ReadFileIdentity(const CString& path, FileIdentity& identity);

inline bool operator==(const FileIdentity& left, const FileIdentity& right) {
    return left.volume == right.volume && left.indexHigh == right.indexHigh &&
           left.indexLow == right.indexLow;
}

// The full path the platform makes of path; path itself when it cannot.
CString FullPathOf(const CString& path);

// Whether two paths name one file: their full paths are equal (compared
// without regard to ASCII case), or both exist with one identity.
bool SameFile(const CString& left, const CString& right);

// One file, asked of many paths whether they name it, as SameFile answers:
// its full path, size and identity are read once, and a path of another
// size is told apart without being opened. A file that could not be read
// then is named only by its full path; an empty path names nothing.
class CSameFileAs {
public:
    CSameFileAs() = default;
    explicit CSameFileAs(const CString& path);
    bool NamedBy(const CString& path) const;

private:
    CString m_fullPath;
    bool m_known = false;
    unsigned long long m_size = 0;
    FileIdentity m_identity;
};
