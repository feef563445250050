#pragma once
// Small files read whole and written in one step: settings, signatures,
// keys, histories, status records and pages.

#include "framework/CString.h"

#include <windows.h>

#include <cstddef>

// How reading a small file whole went.
enum class WholeRead {
    Read,
    TooLarge,   // more than the limit: nothing of it is kept
    Unreadable, // it cannot be opened or read, or is no disk file; GetLastError tells why
};
// The whole content of path, through one handle and never more than limit
// bytes of it, whatever size the file claims or however it grows meanwhile.
// The room content already has is used, not given back.
WholeRead ReadWholeFileWithin(const CString& path, int limit, CString& content);
// The same, false when it cannot be read or is longer than limit bytes.
bool ReadWholeFile(const CString& path, int limit, CString& content);

// A new file path with text; false when it exists or cannot be written.
bool WriteNewFile(const CString& path, const CString& text);
// The same, made with the given security (null: the folder's inherited entries).
bool WriteNewFile(const CString& path, const CString& text, SECURITY_ATTRIBUTES* security);

// Adds text at the end of the existing file path, in one write; false when it
// cannot be opened or written. Nothing is flushed: what a crash cuts off ends
// in a part of a line.
bool AppendToFile(const CString& path, const CString& text);

// Replaces path (or makes it) with text in one step: the text goes to a file
// beside it first, written through, which then takes its name. A reader
// sees the old content or the new, never a part. A reader holding the file
// for a moment delays the replace by up to about 2.5 s, instead of failing it.
// On failure, GetLastError tells why.
bool ReplaceFileInOneStep(const CString& path, const CString& text);

// The same replace for text written a piece at a time, so that no more than
// a piece is ever held: Write as often as needed, then Commit. Without a
// Commit that succeeds, the file beside is removed and path is unchanged.
class ReplacingFile {
public:
    explicit ReplacingFile(const CString& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False once any write failed; later writes then do nothing.
    bool Write(const char* data, size_t size);
    // On failure, GetLastError tells why (the first write that failed, if any).
    bool Commit();

private:
    void Abandon();

    CString m_path;
    CString m_temp;
    HANDLE m_file;
    DWORD m_error = 0;
};
