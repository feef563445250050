#include "update/CopyEngine.h"

#include "framework/FileFind.h"
#include "framework/PathStrings.h"
#include "update/CopyPlatform.h"
#include "update/CopyRules.h"

#include <windows.h>

namespace {

// Removes a temporary copy, including one left behind by a run that was
// stopped midway. Only temporary names are ever deleted; one that another
// launcher is still writing is open and stays.
void RemoveTempCopy(const CString& temp) {
    const DWORD attributes = GetFileAttributesA(temp);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(temp, attributes & ~FILE_ATTRIBUTE_READONLY);
    DeleteFileA(temp);
}

// Temporary copies that stopped runs left in folder, so that they never pile up.
void RemoveLeftoverTempCopies(const CString& folder) {
    const CString pattern = JoinPath(folder, kCopyTempPattern);
    if (!FullPathFits(pattern, kMaxPathBytes))
        return;
    CFileFind finder;
    if (!finder.FindFile(pattern))
        return;
    for (bool more = true; more;) {
        more = finder.FindNextFile() != FALSE;
        const CString name = finder.GetFileName();
        if (IsCopyTempName(name))
            RemoveTempCopy(JoinPath(folder, name));
    }
}

// Copies source beside destination under this launcher's temporary name and
// then puts it in destination's place, so that a copy that fails midway (a
// full disk) leaves destination as it was. The temporary copy carries the
// source's attributes and times; a read-only one may still be renamed. A
// destination in use cannot be replaced and stays. A folder refuses the copy,
// as CopyFileA onto it does, before anything is written. Where the temporary
// path would not fit but the destination does, the platform copies directly.
bool CopyReplacing(const CString& source, const CString& destination) {
    const DWORD attributes = GetFileAttributesA(destination);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    CString folder;
    CString name = destination;
    SplitPath(destination, folder, name);
    if (name.IsEmpty())
        return false;
    const CString temp = folder + CopyTempNameFor(GetCurrentProcessId());
    if (!FullPathFits(temp, kMaxPathBytes))
        return CopyFileA(source, destination, FALSE) != FALSE;

    RemoveTempCopy(temp);
    // Fails rather than overwrites should the name be taken after all.
    if (CopyFileA(source, temp, TRUE) &&
        MoveFileExA(temp, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    RemoveTempCopy(temp);
    return false;
}

// One copy of the listing: the destination loses its read-only attribute and
// is then replaced. Paths beyond the platform's limit are not touched at all,
// nor is anything under a temporary name.
bool CopyOnto(const CString& source, const CString& destination) {
    if (!FullPathFits(source, kMaxPathBytes) || !FullPathFits(destination, kMaxPathBytes))
        return false;
    if (IsCopyTempName(LastPathComponent(destination)))
        return false;
    ClearReadOnly(destination);
    return CopyReplacing(source, destination);
}

} // namespace

bool CopyListedFiles(const CString& sourceFolder, const CStringArray& names,
                     const CString& target) {
    const int count = names.GetSize();
    bool result = true;
    if (count > 0)
        RemoveLeftoverTempCopies(target);
    for (int i = 0; i < count; ++i) {
        const CString& name = names[i];
        const CString destination = JoinPath(target, name);
        const CString source = JoinPath(sourceFolder, name);
        if (count == 1 && CopyOnto(source, target))
            continue;
        if (!CopyOnto(source, destination))
            result = false;
    }
    return result;
}
