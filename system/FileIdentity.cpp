/*
 * Tells whether paths lead to the same file in two stages: first by their full paths, which needs
 * no file opened, then by the volume serial number and file index read through a handle. SameFile
 * does both for one pair; CSameFileAs reads one side in its constructor and keeps it for later
 * NamedBy calls.
 */
#include "system/FileIdentity.h"

#include "system/FileInfo.h"
#include "system/Handle.h"
#include "system/PathStrings.h"

#include <windows.h>

CString FullPathOf(const CString& path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    // A result above MAX_PATH is the size the buffer would have needed, and full then holds no
    // usable path.
    return length > 0 && length < MAX_PATH ? CString(full) : path;
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder too.
bool ReadFileIdentity(const CString& path, FileIdentity& identity) {
    // No access asked: the identity of a file opened exclusively is read all the same.
    const CHandle file(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.IsValid())
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file.Get(), &information) ||
        (information.nFileIndexHigh == 0 && information.nFileIndexLow == 0))
        return false;
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                information.nFileIndexLow};
    return true;
}

bool SameFile(const CString& left, const CString& right) {
    if (SamePath(FullPathOf(left), FullPathOf(right)))
        return true;
    FileIdentity leftIdentity;
    FileIdentity rightIdentity;
    return ReadFileIdentity(left, leftIdentity) && ReadFileIdentity(right, rightIdentity) &&
           leftIdentity == rightIdentity;
}

CSameFileAs::CSameFileAs(const CString& path) {
    if (path.IsEmpty())
        return;
    m_fullPath = FullPathOf(path);
    FileState state;
    // m_identity counts only when both reads succeed, so NamedBy tests m_known before it compares
    // size or identity.
    m_known = ReadFileState(path, state) && ReadFileIdentity(path, m_identity);
    m_size = state.size;
}

bool CSameFileAs::NamedBy(const CString& path) const {
    if (m_fullPath.IsEmpty())
        return false;
    if (SamePath(FullPathOf(path), m_fullPath))
        return true;
    FileState state;
    FileIdentity identity;
    return m_known && ReadFileState(path, state) && state.size == m_size &&
           ReadFileIdentity(path, identity) && identity == m_identity;
}
