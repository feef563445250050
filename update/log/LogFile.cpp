/*
 * Adds the block of one run to the log file. WriteUpdateLog formats the block before it opens the
 * file, then reads the file's tail, lets AppendLogBlock join the two, and either appends the new
 * part or rewrites the file from its start. Any failure on the way ends the work silently, as the
 * caller gets no result.
 */
#include "update/log/LogFile.h"

#include "system/ErrorText.h"
#include "system/Handle.h"
#include "system/ModulePath.h"
#include "system/PathStrings.h"
#include "system/SessionInfo.h"

#include <windows.h>

#include <cstdio>

namespace {

CString LocalTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond);
    return text;
}

// Opened for reading and writing, shared for reading only, so that two
// launchers of one computer write one after the other.
bool OpenLog(const CString& path, CHandle& file) {
    // Waits at most 40 times 50 ms, about two seconds, for another holder to close the file. Any
    // other error ends the attempts at once.
    for (int attempt = 0; attempt < 40; ++attempt) {
        file.Attach(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.IsValid())
            return true;
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return false;
        Sleep(50);
    }
    return false;
}

// The last limit bytes of the file at most: older text would be dropped anyway.
bool ReadTail(HANDLE file, int limit, CString& text, bool& whole) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return false;
    // A file of limit + 500 bytes is read from offset 500 and is not whole. One that was just
    // created has size 0 and counts as whole, with empty text.
    const long long start = size.QuadPart > limit ? size.QuadPart - limit : 0;
    whole = start == 0;
    LARGE_INTEGER offset{};
    offset.QuadPart = start;
    if (!SetFilePointerEx(file, offset, nullptr, FILE_BEGIN))
        return false;
    const int length = static_cast<int>(size.QuadPart - start);
    char* buffer = text.GetBuffer(length);
    DWORD read = 0;
    const bool ok = ReadFile(file, buffer, static_cast<DWORD>(length), &read, nullptr) != FALSE;
    // ReleaseBuffer has to follow GetBuffer on failure too. A short read is reported as a failure,
    // so that the log is never rewritten from a part of its text.
    text.ReleaseBuffer(ok ? static_cast<int>(read) : 0);
    return ok && static_cast<int>(read) == length;
}

bool WriteAll(HANDLE file, const char* data, int length) {
    DWORD written = 0;
    return WriteFile(file, data, static_cast<DWORD>(length), &written, nullptr) &&
           written == static_cast<DWORD>(length);
}

} // namespace

void WriteUpdateLog(const CString& launcherFolder, const CString& logSetting, LogHeader header,
                    const CopyReport& report, const RunVerdict& verdict, const CString& removals) {
    const CString path = ExpandedSettingPath(logSetting, launcherFolder);
    if (path.IsEmpty())
        return;
    header.time = LocalTime();
    header.computer = ComputerName();
    header.user = UserName();
    header.launcher = GetModulePath();
    const CString block = FormatLogBlock(header, report, verdict, SystemErrorText, removals);

    // One handle is held from the read to the last write. If it were reopened in between, another
    // launcher could add a block that this write would then overwrite.
    CHandle file;
    if (!OpenLog(path, file))
        return;
    CString existing;
    bool whole = false;
    if (!ReadTail(file.Get(), kLogLimitBytes, existing, whole))
        return;
    const CString content = AppendLogBlock(existing, block, kLogLimitBytes);
    // Nothing dropped: the block is appended where the file ends.
    if (whole && content.GetLength() >= existing.GetLength() &&
        content.Left(existing.GetLength()) == existing) {
        // The whole file was read, so the file pointer already stands at its end. The added part
        // includes the line end that AppendLogBlock may have put before the block.
        const CString added = content.Mid(existing.GetLength());
        WriteAll(file.Get(), added.GetString(), added.GetLength());
        return;
    }
    LARGE_INTEGER start{};
    // The old file may be longer than the new content, so its rest is cut off, but only after a
    // full write.
    if (SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) &&
        WriteAll(file.Get(), content.GetString(), content.GetLength()))
        SetEndOfFile(file.Get());
}
