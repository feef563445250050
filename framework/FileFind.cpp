#include "framework/FileFind.h"

#include <cstring>

namespace {

// A pattern and the full path it names must fit the platform's 260-byte path
// buffers: Windows refuses longer ones, Wine would search them.
constexpr DWORD kPathBuffer = MAX_PATH;

} // namespace

CFileFind::CFileFind() : m_search(INVALID_HANDLE_VALUE), m_current(), m_next(), m_hasNext(false) {}

CFileFind::~CFileFind() {
    Close();
}

BOOL CFileFind::FindFile(const char* pattern) {
    Close();
    if (pattern == nullptr)
        pattern = "*.*";
    if (std::strlen(pattern) >= kPathBuffer) {
        SetLastError(ERROR_BAD_ARGUMENTS);
        return FALSE;
    }
    char fullPath[kPathBuffer];
    const DWORD length = GetFullPathNameA(pattern, kPathBuffer, fullPath, nullptr);
    if (length == 0 || length >= kPathBuffer) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }

    // The folder is cut at the last backslash character, never at a trail byte.
    const CString full(fullPath);
    const CString folder = full.Left(full.ReverseFind('\\') + 1);

    m_search = FindFirstFileA(pattern, &m_next);
    if (m_search == INVALID_HANDLE_VALUE)
        return FALSE;
    m_folder = folder;
    m_hasNext = true;
    return TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (m_search == INVALID_HANDLE_VALUE || !m_hasNext)
        return FALSE;
    m_current = m_next;
    // The platform's call; windows.h gives this class's FindNextFile the same name.
    m_hasNext = ::FindNextFileA(m_search, &m_next) != FALSE;
    return m_hasNext ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const {
    return CString(m_current.cFileName);
}

CString CFileFind::GetFilePath() const {
    return m_folder + m_current.cFileName;
}

BOOL CFileFind::IsDirectory() const {
    return MatchesMask(FILE_ATTRIBUTE_DIRECTORY);
}

ULONGLONG CFileFind::GetLength() const {
    return (ULONGLONG(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* timeStamp) const {
    if (timeStamp == nullptr || m_search == INVALID_HANDLE_VALUE)
        return FALSE;
    *timeStamp = m_current.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD mask) const {
    return (m_current.dwFileAttributes & mask) != 0 ? TRUE : FALSE;
}

void CFileFind::Close() {
    if (m_search != INVALID_HANDLE_VALUE) {
        FindClose(m_search);
        m_search = INVALID_HANDLE_VALUE;
    }
    m_hasNext = false;
}
