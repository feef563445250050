#include "system/TextFile.h"

#include "system/Handle.h"

namespace {

bool WriteText(const CString& path, const CString& text, DWORD disposition,
               SECURITY_ATTRIBUTES* security = nullptr) {
    const CHandle file(
        CreateFileA(path, GENERIC_WRITE, 0, security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.IsValid() &&
           WriteFile(file.Get(), text.GetString(), static_cast<DWORD>(text.GetLength()), &written,
                     nullptr) &&
           written == static_cast<DWORD>(text.GetLength()) && FlushFileBuffers(file.Get());
}

// A reader of the file (a launcher reading its settings, a scanner) holds it
// for a moment; the replace waits that out rather than failing the write.
bool MoveOver(const CString& from, const CString& to) {
    DWORD pause = 20;
    for (int attempt = 0; attempt < 12; ++attempt) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
            error != ERROR_LOCK_VIOLATION)
            return false;
        Sleep(pause);
        pause = pause < 320 ? pause * 2 : pause;
    }
    return false;
}

} // namespace

bool ReadWholeFile(const CString& path, int limit, CString& content) {
    const CHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    const DWORD size = GetFileSize(file.Get(), nullptr);
    if (size == INVALID_FILE_SIZE || size > static_cast<DWORD>(limit))
        return false;
    char* buffer = content.GetBuffer(static_cast<int>(size));
    DWORD read = 0;
    const bool ok = ReadFile(file.Get(), buffer, size, &read, nullptr) && read == size;
    content.ReleaseBuffer(ok ? static_cast<int>(read) : 0);
    return ok;
}

bool WriteNewFile(const CString& path, const CString& text) {
    return WriteText(path, text, CREATE_NEW);
}

bool WriteNewFile(const CString& path, const CString& text, SECURITY_ATTRIBUTES* security) {
    return WriteText(path, text, CREATE_NEW, security);
}

bool AppendToFile(const CString& path, const CString& text) {
    const CHandle file(CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.IsValid() &&
           WriteFile(file.Get(), text.GetString(), static_cast<DWORD>(text.GetLength()), &written,
                     nullptr) &&
           written == static_cast<DWORD>(text.GetLength());
}

bool ReplaceFileInOneStep(const CString& path, const CString& text) {
    const CString temp = path + ".new";
    if (WriteText(temp, text, CREATE_ALWAYS) && MoveOver(temp, path))
        return true;
    // The caller tells why from the step that failed, not from the clean-up.
    const DWORD error = GetLastError();
    DeleteFileA(temp);
    SetLastError(error);
    return false;
}
