/*
 * Deletes the engine's temporary files and moved-aside launchers, and probes whether a folder
 * accepts new files. Both sweeps search by wildcard, check each name again and delete through
 * RemoveTempCopy. RemoveLeftovers makes one pass and reports whether a launcher stayed;
 * RemoveHeldAsideLaunchers repeats its pass while a brief lock holds a file.
 */
#include "update/copy/TempCopies.h"

#include "framework/FileFind.h"
#include "system/FileInfo.h"
#include "system/Handle.h"
#include "system/PathStrings.h"
#include "update/copy/CopyRules.h"
#include "update/copy/LockRetry.h"

#include <windows.h>

bool RemoveTempCopy(const CString& temp) {
    const DWORD attributes = GetFileAttributesA(temp);
    // A path that is gone or names a folder leaves nothing to delete, which counts as success.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    // DeleteFileA refuses a read-only file, so the attribute has to go first.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(temp, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return DeleteFileA(temp) != FALSE;
}

bool RemoveLeftovers(const CString& folder) {
    const CString pattern = JoinPath(folder, kCopyTempPattern);
    if (!FullPathFits(pattern, kMaxPathBytes))
        return false;
    CFileFind finder;
    if (!finder.FindFile(pattern))
        return false;
    bool asideStayed = false;
    for (bool more = true; more;) {
        more = finder.FindNextFile() != FALSE;
        const CString name = finder.GetFileName();
        if (IsCopyTempName(name) && !RemoveTempCopy(JoinPath(folder, name)))
            asideStayed = asideStayed || IsAsideName(name);
    }
    return asideStayed;
}

void RemoveHeldAsideLaunchers(const CString& folder) {
    const CString pattern = JoinPath(folder, kCopyTempPattern);
    if (!FullPathFits(pattern, kMaxPathBytes))
        return;
    const CString own = AsideNameFor(GetCurrentProcessId());
    // One backoff serves the whole folder, so all passes together wait at most 3000 ms however
    // many files are held.
    LockBackoff backoff;
    for (;;) {
        bool held = false;
        CFileFind finder;
        for (bool more = finder.FindFile(pattern) != FALSE; more;) {
            more = finder.FindNextFile() != FALSE;
            const CString name = finder.GetFileName();
            if (!IsAsideName(name) || SamePath(name, own))
                continue;
            const CString path = JoinPath(folder, name);
            if (RemoveTempCopy(path))
                continue;
            // Read before GetFileAttributesA, which can overwrite the last error.
            const DWORD error = GetLastError();
            const DWORD attributes = GetFileAttributesA(path);
            held = held || IsBriefLock(LockedStep::Remove, error,
                                       attributes != INVALID_FILE_ATTRIBUTES &&
                                           !(attributes &
                                             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)));
        }
        // Zero ends the loop, either because nothing is briefly held or because the patience is
        // spent.
        const unsigned long wait = held ? backoff.NextWaitMs() : 0;
        if (wait == 0)
            return;
        Sleep(wait);
    }
}

bool CanCreateFileIn(const CString& folder, unsigned long& error) {
    const CString probe = JoinPath(folder, CopyTempNameFor(GetCurrentProcessId()));
    // FILE_FLAG_DELETE_ON_CLOSE has the system remove the probe once its handle closes, so no
    // separate delete is needed.
    const CHandle file(CreateFileA(probe, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    error = file.IsValid() ? 0 : GetLastError();
    return file.IsValid();
}
