#pragma once
// A folder's entry opened as itself, never through a link, and told apart by
// its handle rather than by its name: where the system honours the request,
// a link opens as the link; where it follows one all the same (Wine), the
// handle's final path shows it, and the entry is not taken for what its name
// promised.

#include "framework/CString.h"
#include "system/FileIdentity.h"
#include "system/Handle.h"

#include <string>

struct OpenedEntry {
    CHandle handle;
    // The path it was opened by ("\\?\" form): what its entries are opened by.
    std::wstring path;
    // Where the file system has it now, from its volume's root (see
    // ReadPathOnVolume); identity.volume tells the volume.
    std::wstring finalPath;
    unsigned long attributes = 0;
    unsigned long links = 0;
    FileIdentity identity;

    bool IsLink() const;
    // A folder, and not a link to one.
    bool IsFolder() const;
};

enum class EntryOpen {
    Opened,    // the handle holds the very entry
    Missing,   // nothing stands there
    Elsewhere, // the name led elsewhere: a link the system followed, or a swap
    Failed,    // error tells why
};

// Opens name in folder with access and share, without following a link.
EntryOpen OpenEntry(const OpenedEntry& folder, const std::wstring& name, unsigned long access,
                    unsigned long share, OpenedEntry& entry, unsigned long& error);

// The folder that holds the last name of path, as path reaches it (links and
// all), opened with no access asked; and that name.
EntryOpen OpenFolderOf(const CString& path, OpenedEntry& folder, std::wstring& name,
                       unsigned long& error);

// OpenFolderOf, then OpenEntry of the last name in it.
EntryOpen OpenEntryAt(const CString& path, unsigned long access, unsigned long share,
                      OpenedEntry& entry, unsigned long& error);

// The path of an open file or folder from its volume's root, as the file
// system names it now (links resolved, long names). False where the system
// cannot tell (before Windows Vista), with its error.
bool ReadPathOnVolume(HANDLE file, std::wstring& path);

// Whether two paths are one once their ASCII letters are folded, as the file
// system folds names.
bool SameWidePath(const std::wstring& left, const std::wstring& right);

// A folder's path and a name in it: one backslash between.
std::wstring JoinWidePath(const std::wstring& folder, const std::wstring& name);

// ANSI code page text as UTF-16.
std::wstring WideOf(const CString& text);
