/*
 * Reads small files whole under a byte limit, and creates, extends or replaces them. A replacement
 * runs through ReplacingFile: the constructor opens a ".new" file beside the target, Write fills
 * it, and Commit flushes it, closes it and moves it over the target. The first failure is kept in
 * m_error and stops the later steps. An open m_file tells the destructor that the file beside is
 * still there to be removed.
 */
#include "system/TextFile.h"

#include "system/Handle.h"

namespace {

// The error of a step that failed, never "no error".
DWORD FailureError() {
    // A short write can leave the last error at 0, which m_error takes for "no failure"; hence the
    // substitute.
    const DWORD error = GetLastError();
    return error != 0 ? error : ERROR_WRITE_FAULT;
}

// A reader of the file (a launcher reading its settings, a scanner) holds it
// for a moment; the replace waits that out rather than failing the write.
bool MoveOver(const CString& from, const CString& to) {
    // The pauses double from 20 ms to 320 ms and then stay there: 20, 40, 80, 160, then eight of
    // 320, 2860 ms in all.
    DWORD pause = 20;
    for (int attempt = 0; attempt < 12; ++attempt) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        // Only errors that another program's open handle can cause are worth waiting for; with
        // others the first attempt decides.
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
            error != ERROR_LOCK_VIOLATION)
            return false;
        Sleep(pause);
        pause = pause < 320 ? pause * 2 : pause;
    }
    return false;
}

bool WriteAll(HANDLE file, const char* data, size_t size) {
    while (size > 0) {
        // At most 1 MiB goes out per call, so 2.5 MiB takes three writes. Size 0 writes nothing
        // and succeeds.
        const DWORD piece = size > 1u << 20 ? 1u << 20 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, data, piece, &written, nullptr) || written != piece)
            return false;
        data += piece;
        size -= piece;
    }
    return true;
}

bool WriteText(const CString& path, const CString& text, DWORD disposition,
               SECURITY_ATTRIBUTES* security = nullptr) {
    // Share mode 0 keeps others from opening the file until it is written and flushed. CREATE_NEW
    // makes an existing file a failure and leaves its content alone.
    const CHandle file(
        CreateFileA(path, GENERIC_WRITE, 0, security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid() &&
           WriteAll(file.Get(), text.GetString(), static_cast<size_t>(text.GetLength())) &&
           FlushFileBuffers(file.Get());
}

} // namespace

WholeRead ReadWholeFileWithin(const CString& path, int limit, CString& content) {
    // Emptied, its room kept for a caller that reads file after file into it.
    content.ReleaseBuffer(0);
    const CHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return WholeRead::Unreadable;
    // A pipe or a device has no end to wait for.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return WholeRead::Unreadable;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
        return WholeRead::Unreadable;
    // Passing this check also means the size fits the int arithmetic below.
    if (size.QuadPart > limit)
        return WholeRead::TooLarge;
    // The size is a hint: one byte past the limit tells a file that grew.
    const int capacity = limit < 0 ? 0 : limit + 1;
    // The spare byte lets a file of the stated size reach its end, a read of 0 bytes, without the
    // buffer growing.
    int wanted = static_cast<int>(size.QuadPart) + 1;
    int have = 0;
    char* buffer = content.GetBuffer(wanted);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), buffer + have, static_cast<DWORD>(wanted - have), &read,
                      nullptr)) {
            const DWORD error = GetLastError();
            content.ReleaseBuffer(0);
            SetLastError(error);
            return WholeRead::Unreadable;
        }
        have += static_cast<int>(read);
        if (read == 0 || have > limit)
            break;
        if (have == wanted) {
            // Doubles up to limit + 1. With limit 100 and a stated size of 10, a growing file gets
            // room for 11, 22, 44, 88 and then 101 bytes; a 101st byte read ends the loop as too
            // large, so the room asked for in a read is never 0.
            wanted = wanted > capacity / 2 ? capacity : wanted * 2;
            // The length is set to what was read before more room is asked for, so that those
            // bytes are carried over.
            content.ReleaseBuffer(have);
            buffer = content.GetBuffer(wanted);
        }
    }
    content.ReleaseBuffer(have > limit ? 0 : have);
    return have > limit ? WholeRead::TooLarge : WholeRead::Read;
}

bool ReadWholeFile(const CString& path, int limit, CString& content) {
    return ReadWholeFileWithin(path, limit, content) == WholeRead::Read;
}

bool WriteNewFile(const CString& path, const CString& text) {
    return WriteText(path, text, CREATE_NEW);
}

bool WriteNewFile(const CString& path, const CString& text, SECURITY_ATTRIBUTES* security) {
    return WriteText(path, text, CREATE_NEW, security);
}

bool AppendToFile(const CString& path, const CString& text) {
    // With append access alone, Windows puts the data at the end of the file, wherever that is at
    // the time of the write.
    const CHandle file(CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.IsValid() &&
           WriteFile(file.Get(), text.GetString(), static_cast<DWORD>(text.GetLength()), &written,
                     nullptr) &&
           written == static_cast<DWORD>(text.GetLength());
}

bool ReplaceFileInOneStep(const CString& path, const CString& text) {
    ReplacingFile file(path);
    return file.Write(text.GetString(), static_cast<size_t>(text.GetLength())) && file.Commit();
}

// m_file is opened from m_temp, so m_temp must stay declared before it. CREATE_ALWAYS overwrites a
// ".new" file left by an earlier run. A failed open is recorded in m_error, which makes Write and
// Commit fail.
ReplacingFile::ReplacingFile(const CString& path)
    : m_path(path), m_temp(path + ".new"),
      m_file(CreateFileA(m_temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr)) {
    if (m_file == INVALID_HANDLE_VALUE)
        m_error = FailureError();
}

ReplacingFile::~ReplacingFile() {
    if (m_file != INVALID_HANDLE_VALUE)
        Abandon();
}

bool ReplacingFile::Write(const char* data, size_t size) {
    if (m_error != 0)
        return false;
    if (!WriteAll(m_file, data, size)) {
        m_error = FailureError();
        return false;
    }
    return true;
}

bool ReplacingFile::Commit() {
    if (m_error == 0 && !FlushFileBuffers(m_file))
        m_error = FailureError();
    if (m_error != 0) {
        // Abandon's own calls can change the last error, so the recorded one is set again after
        // it.
        const DWORD error = m_error;
        if (m_file != INVALID_HANDLE_VALUE)
            Abandon();
        SetLastError(error);
        return false;
    }
    // Closed before the move, since a handle opened without sharing would block the rename.
    // Clearing m_file keeps the destructor from closing it twice.
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    if (MoveOver(m_temp, m_path))
        return true;
    // The caller tells why from the step that failed, not from the clean-up.
    const DWORD error = GetLastError();
    DeleteFileA(m_temp);
    SetLastError(error);
    return false;
}

void ReplacingFile::Abandon() {
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    DeleteFileA(m_temp);
}
