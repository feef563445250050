/*
 * Opens a folder and then one entry in it by name, and uses what the two handles report to prove
 * that the entry lies in that folder. OpenEntryAt runs the whole path: OpenFolderOf splits the
 * text and opens the folder with links followed, then OpenEntry opens the name with links not
 * followed and compares volume and final path. Both go through Open, which fills the OpenedEntry
 * from its handle and sets error to 0 on success.
 */
#include "system/OpenedEntry.h"

#include "system/LoadedApis.h"
#include "system/PathStrings.h"

#include <windows.h>

#include <vector>

namespace {

// Counts characters without the closing null, hence the + 1 where FullPath makes its buffer.
constexpr DWORD kLongestPath = 32767;

// The "\\?\" form of a full path: no length limit, and no name in it is
// changed on the way to the file system.
std::wstring LongForm(const std::wstring& full) {
    // This test must come first, since a path already in long form also begins with the two
    // backslashes of a share. "\\srv\share\a" becomes "\\?\UNC\srv\share\a", and "C:\a" becomes
    // "\\?\C:\a".
    if (full.compare(0, 4, L"\\\\?\\") == 0)
        return full;
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Relative parts, "." and ".." are resolved here, before LongForm, because the system no longer
// resolves them once the prefix is there. On failure full keeps its old value.
bool FullPath(const std::wstring& path, std::wstring& full) {
    std::wstring buffer(kLongestPath + 1, L'\0');
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), &buffer[0], nullptr);
    // A result that fits is counted without its null, so it is below the buffer size; a larger one
    // is the size needed, and 0 is an error.
    if (length == 0 || length >= buffer.size())
        return false;
    buffer.resize(length);
    full = LongForm(buffer);
    return true;
}

// The first code means the last name is absent, the second that a folder on the way is; either way
// nothing stands at the path.
EntryOpen Missing(unsigned long error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryOpen::Missing
                                                                          : EntryOpen::Failed;
}

// Opens path as the caller asks and reads what the handle tells of it.
EntryOpen Open(const std::wstring& path, DWORD access, DWORD share, DWORD flags, OpenedEntry& entry,
               unsigned long& error) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    entry.handle.Attach(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
    if (!entry.handle.IsValid()) {
        error = GetLastError();
        return Missing(error);
    }
    BY_HANDLE_FILE_INFORMATION information;
    // An entry whose final path is unknown could not be compared later, so it counts as failed.
    // The error is read before the handle is closed, as closing may change it.
    if (!GetFileInformationByHandle(entry.handle.Get(), &information) ||
        !ReadPathOnVolume(entry.handle.Get(), entry.finalPath)) {
        error = GetLastError();
        entry.handle.Close();
        return EntryOpen::Failed;
    }
    entry.path = path;
    entry.attributes = information.dwFileAttributes;
    entry.links = information.nNumberOfLinks;
    entry.identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow};
    error = 0;
    return EntryOpen::Opened;
}

} // namespace

bool OpenedEntry::IsLink() const {
    // Every reparse point counts as a link here, not only symbolic links and junctions.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool OpenedEntry::IsFolder() const {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLink();
}

bool ReadPathOnVolume(HANDLE file, std::wstring& path) {
    const FinalPathFunction finalPath = GetFinalPathNameByHandleEntry();
    if (finalPath == nullptr) {
        // Open reads GetLastError after a false result, so this case needs a code of its own.
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    std::wstring buffer(MAX_PATH, L'\0');
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_NONE;
    // For a final path of 300 characters this call returns 301; the buffer grows to 301, and the
    // second call returns 300, which passes the check below.
    DWORD length = finalPath(file, &buffer[0], static_cast<DWORD>(buffer.size()), flags);
    if (length >= buffer.size()) {
        // Too small: length is the size needed, its null included.
        buffer.assign(length, L'\0');
        length = finalPath(file, &buffer[0], static_cast<DWORD>(buffer.size()), flags);
    }
    if (length > 0 && length < buffer.size()) {
        buffer.resize(length);
        path = buffer;
        return true;
    }
    // Wine tells no final path of 260 characters and more; the name it gives
    // the open file is the same path, from the volume's root, links resolved.
    const GetFileInformationFunction getInformation = GetFileInformationByHandleExEntry();
    if (getInformation == nullptr)
        return false;
    // Elements of eight bytes give the structure the alignment it needs, and the + 1 makes up for
    // the division rounding down.
    std::vector<unsigned long long> information(
        (sizeof(FILE_NAME_INFO) + kLongestPath * sizeof(WCHAR)) / sizeof(unsigned long long) + 1);
    if (!getInformation(file, FileNameInfo, information.data(),
                        static_cast<DWORD>(information.size() * sizeof(information[0]))))
        return false;
    const auto* name = reinterpret_cast<const FILE_NAME_INFO*>(information.data());
    // The length is in bytes and the name has no closing null: 520 bytes are 260 characters.
    path.assign(name->FileName, name->FileNameLength / sizeof(WCHAR));
    return true;
}

// Letters outside ASCII must match exactly, so a doubtful pair counts as different. The length
// check also keeps the index valid for right.
bool SameWidePath(const std::wstring& left, const std::wstring& right) {
    if (left.size() != right.size())
        return false;
    const auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    for (size_t i = 0; i < left.size(); ++i)
        if (fold(left[i]) != fold(right[i]))
            return false;
    return true;
}

// A volume's root has the final path "\", so "a" in it gives "\a", while "a" in "\data" gives
// "\data\a". The test for empty comes first because back() needs a character.
std::wstring JoinWidePath(const std::wstring& folder, const std::wstring& name) {
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

std::wstring WideOf(const CString& text) {
    // The first call only measures. The length is passed explicitly, so no null is counted; empty
    // or unconvertible text gives an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), &wide[0], length);
    return wide;
}

EntryOpen OpenEntry(const OpenedEntry& folder, const std::wstring& name, unsigned long access,
                    unsigned long share, OpenedEntry& entry, unsigned long& error) {
    const EntryOpen opened = Open(JoinWidePath(folder.path, name), access, share,
                                  FILE_FLAG_OPEN_REPARSE_POINT, entry, error);
    if (opened != EntryOpen::Opened)
        return opened;
    // A link the system followed although asked not to ends elsewhere; so
    // does a name that was swapped for a link before the open.
    if (entry.identity.volume != folder.identity.volume ||
        !SameWidePath(entry.finalPath, JoinWidePath(folder.finalPath, name))) {
        entry.handle.Close();
        error = ERROR_CANT_RESOLVE_FILENAME;
        return EntryOpen::Elsewhere;
    }
    return EntryOpen::Opened;
}

EntryOpen OpenFolderOf(const CString& path, OpenedEntry& folder, std::wstring& name,
                       unsigned long& error) {
    CString folderPath;
    CString last;
    SplitPath(WithoutTrailingBackslash(path), folderPath, last);
    std::wstring full;
    // SplitPath leaves both strings empty when there is no backslash, so a bare "a.txt" is
    // refused, and so is "C:\", which is "C:" by then.
    if (folderPath.IsEmpty() || last.IsEmpty() || !FullPath(WideOf(folderPath), full)) {
        error = ERROR_INVALID_NAME;
        return EntryOpen::Failed;
    }
    // A root (a drive's, a share's) keeps its backslash; any other folder is
    // named without.
    const size_t rootEnd =
        full.compare(0, 8, L"\\\\?\\UNC\\") == 0 ? full.find(L'\\', full.find(L'\\', 8) + 1) : 6;
    // rootEnd is the index of the root's own backslash. In "\\?\C:\" that is 6, also the last
    // index, so it stays; "\\?\C:\data\" ends at index 11 and loses its backslash. For a share it
    // is the backslash after the share's name.
    if (full.back() == L'\\' && full.size() - 1 > rootEnd)
        full.pop_back();
    name = WideOf(last);
    // Without FILE_FLAG_OPEN_REPARSE_POINT a link to the folder is followed, and finalPath then
    // holds the real place that OpenEntry compares with. Full sharing keeps this handle from
    // hindering other users of the folder.
    return Open(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, folder, error);
}

EntryOpen OpenEntryAt(const CString& path, unsigned long access, unsigned long share,
                      OpenedEntry& entry, unsigned long& error) {
    // Stays open until the entry has been opened and compared. If the folder does not open, entry
    // is left untouched.
    OpenedEntry folder;
    std::wstring name;
    const EntryOpen opened = OpenFolderOf(path, folder, name, error);
    return opened == EntryOpen::Opened ? OpenEntry(folder, name, access, share, entry, error)
                                       : opened;
}
