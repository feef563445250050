#include "system/RemovePath.h"

#include "system/FileRename.h"
#include "system/LoadedApis.h"

#include <windows.h>

#include <utility>
#include <vector>

const unsigned long kHeldFolderAccess = DELETE | READ_CONTROL | FILE_LIST_DIRECTORY |
                                        FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
const unsigned long kHeldFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

namespace {

// A file is opened for nothing but its removal.
constexpr DWORD kFileAccess = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kAnyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One entry of a folder's listing, read through the folder's handle.
struct Listed {
    std::wstring name;
    unsigned long attributes = 0;
    unsigned long long id = 0;
};

bool ListOpenFolder(HANDLE folder, std::vector<Listed>& entries, DWORD& error) {
    const GetFileInformationFunction getInformation = GetFileInformationByHandleExEntry();
    if (getInformation == nullptr) {
        error = ERROR_CALL_NOT_IMPLEMENTED;
        return false;
    }
    // Allocated as the entries' alignment needs.
    std::vector<unsigned long long> buffer(8 * 1024);
    const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(buffer[0]));
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!getInformation(folder, kind, buffer.data(), bytes)) {
            error = GetLastError();
            return error == ERROR_NO_MORE_FILES;
        }
        kind = FileIdBothDirectoryInfo;
        const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
        for (;;) {
            const auto* information = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            const std::wstring name(information->FileName,
                                    information->FileNameLength / sizeof(WCHAR));
            if (name != L"." && name != L"..")
                entries.push_back({name, information->FileAttributes,
                                   static_cast<unsigned long long>(information->FileId.QuadPart)});
            if (information->NextEntryOffset == 0)
                break;
            at += information->NextEntryOffset;
        }
    }
}

void Note(DWORD& first, DWORD error) {
    if (first == 0)
        first = error;
}

// The entry opened is the one listed: the same file on the folder's volume
// (a file system that gives no ids is taken at its listing's word).
bool IsListed(const OpenedEntry& entry, const Listed& listed, const OpenedEntry& folder) {
    const unsigned long long id =
        (static_cast<unsigned long long>(entry.identity.indexHigh) << 32) | entry.identity.indexLow;
    return entry.identity.volume == folder.identity.volume &&
           (listed.id == 0 || id == 0 || id == listed.id);
}

void ClearReadOnly(const OpenedEntry& entry) {
    const SetFileInformationFunction setInformation = SetFileInformationByHandleEntry();
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes =
        entry.attributes &
        ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (setInformation != nullptr)
        setInformation(entry.handle.Get(), FileBasicInfo, &basic, sizeof(basic));
}

// Opens listed in folder for its removal: a folder to be held, anything else
// to be deleted; checked to be what the listing said. A read-only file loses
// its attribute first, through a handle of its own: Windows asks for the
// right to write attributes, which Wine refuses on a read-only file (its
// attributes it sets through any handle).
EntryOpen OpenForRemoval(const OpenedEntry& folder, const Listed& listed, OpenedEntry& entry,
                         DWORD& error) {
    const bool isFolder = (listed.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                          !(listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!isFolder && (listed.attributes & FILE_ATTRIBUTE_READONLY)) {
        OpenedEntry attributes;
        EntryOpen opened = OpenEntry(folder, listed.name,
                                     FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
                                     kAnyShare, attributes, error);
        if (opened == EntryOpen::Failed && error == ERROR_ACCESS_DENIED)
            opened = OpenEntry(folder, listed.name, FILE_READ_ATTRIBUTES | SYNCHRONIZE, kAnyShare,
                               attributes, error);
        if (opened != EntryOpen::Opened)
            return opened;
        if (!IsListed(attributes, listed, folder)) {
            error = ERROR_FILE_INVALID;
            return EntryOpen::Elsewhere;
        }
        ClearReadOnly(attributes);
    }
    const EntryOpen opened =
        OpenEntry(folder, listed.name, isFolder ? kHeldFolderAccess : kFileAccess,
                  isFolder ? kHeldFolderShare : kAnyShare, entry, error);
    if (opened == EntryOpen::Opened && !IsListed(entry, listed, folder)) {
        entry.handle.Close();
        error = ERROR_FILE_INVALID;
        return EntryOpen::Elsewhere;
    }
    return opened;
}

DWORD RemoveOpened(OpenedEntry& entry) {
    // A folder's read-only attribute goes through the handle that holds it.
    if (entry.IsFolder() && (entry.attributes & FILE_ATTRIBUTE_READONLY))
        ClearReadOnly(entry);
    const DWORD error = DeleteOpenFile(entry.handle.Get()) ? 0 : GetLastError();
    entry.handle.Close();
    return error;
}

// A folder being emptied: held open, with what its listing said it holds.
struct Level {
    OpenedEntry* held = nullptr; // the caller's folder, or own's
    OpenedEntry own;
    std::vector<Listed> entries;
    size_t next = 0;
    OpenedEntry& Folder() { return held != nullptr ? *held : own; }
};

// Removes what top holds (but keep), depth first, one level at a time: no
// depth of folders can exhaust the stack. Each folder below top is removed
// once emptied; top stays.
DWORD EmptyHeldFolder(OpenedEntry& top, const wchar_t* keep) {
    DWORD first = 0;
    std::vector<Level> levels;
    const auto enter = [&](Level level) {
        DWORD error = 0;
        if (!ListOpenFolder(level.Folder().handle.Get(), level.entries, error))
            Note(first, error);
        levels.push_back(std::move(level));
    };
    Level topLevel;
    topLevel.held = &top;
    enter(std::move(topLevel));
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.entries.size()) {
            if (level.held == nullptr)
                Note(first, RemoveOpened(level.own));
            levels.pop_back();
            continue;
        }
        const Listed listed = level.entries[level.next++];
        if (levels.size() == 1 && keep != nullptr && SameWidePath(listed.name, keep))
            continue;
        Level inner;
        DWORD error = 0;
        switch (OpenForRemoval(level.Folder(), listed, inner.own, error)) {
        case EntryOpen::Missing:
            continue;
        case EntryOpen::Elsewhere:
        case EntryOpen::Failed:
            Note(first, error);
            continue;
        case EntryOpen::Opened:
            break;
        }
        if (inner.own.IsFolder())
            enter(std::move(inner)); // level is not used past this
        else
            Note(first, RemoveOpened(inner.own));
    }
    return first;
}

} // namespace

bool IsLink(unsigned long attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

unsigned long RemovePath(const CString& path) {
    // Looked at first with no access asked, then opened for its removal as
    // what it was seen to be, and checked to be that.
    OpenedEntry folder;
    OpenedEntry seen;
    std::wstring name;
    unsigned long error = 0;
    EntryOpen opened = OpenFolderOf(path, folder, name, error);
    if (opened == EntryOpen::Opened)
        opened =
            OpenEntry(folder, name, FILE_READ_ATTRIBUTES | SYNCHRONIZE, kAnyShare, seen, error);
    if (opened == EntryOpen::Missing)
        return 0;
    if (opened != EntryOpen::Opened)
        return error;
    const Listed listed = {name, seen.attributes,
                           (static_cast<unsigned long long>(seen.identity.indexHigh) << 32) |
                               seen.identity.indexLow};
    seen.handle.Close();
    OpenedEntry entry;
    switch (OpenForRemoval(folder, listed, entry, error)) {
    case EntryOpen::Missing:
        return 0;
    case EntryOpen::Elsewhere:
    case EntryOpen::Failed:
        return error;
    case EntryOpen::Opened:
        break;
    }
    if (!entry.IsFolder())
        return RemoveOpened(entry);
    DWORD first = EmptyHeldFolder(entry, nullptr);
    Note(first, RemoveOpened(entry));
    return first;
}

unsigned long EmptyOpenFolder(OpenedEntry& folder, const wchar_t* keep) {
    return EmptyHeldFolder(folder, keep);
}

bool RemoveOpenFolder(OpenedEntry& folder) {
    const DWORD error = RemoveOpened(folder);
    SetLastError(error);
    return error == 0;
}
