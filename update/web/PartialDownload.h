#pragma once
// A download kept as it arrives, so that one cut off goes on where it ended:
// its bytes in ~ldr.web under the SHA-256 its index names (one content's
// bytes never serve another's), and beside them what the server said of the
// file they came from. Its bytes are only ever a start that the checked copy
// hashes with the rest; they never land in the install as such.

#include "framework/CString.h"
#include "system/Handle.h"
#include "update/copy/CheckedCopy.h"
#include "update/copy/FileArrival.h"
#include "web/WebResponse.h"

#include <string>

// Smaller downloads are not kept: asking again costs less than keeping.
constexpr unsigned long long kKeptDownloadMinimum = 64 * 1024;

// Whether name (in the web folder) is a kept download's bytes or record.
bool IsPartialDownloadName(const CString& name);

class CPartialDownload {
public:
    // webFolder: WebFolderOf the install. Opens the kept bytes of expected,
    // or makes room for them; keeps nothing where it cannot.
    CPartialDownload(const CString& webFolder, const FileContent& expected);
    CPartialDownload(const CPartialDownload&) = delete;
    CPartialDownload& operator=(const CPartialDownload&) = delete;

    // The bytes kept that a request may go on from (0: none), and the
    // validator to send with it as If-Range.
    unsigned long long Kept() const { return m_kept; }
    const std::string& Validator() const { return m_validator; }

    // The server sends the whole file: the kept bytes go, and what it said
    // of the file is recorded for those that follow.
    void Restart(const WebResponse& response);
    // Gives the kept bytes to sink, in order. False when they cannot be read
    // back whole (nothing is kept then).
    bool FeedKept(ContentSink& sink);
    // Keeps bytes that arrived after those kept; a write that fails ends the
    // keeping.
    void Append(const char* data, unsigned long size);
    // Everything arrived, or what is kept is of no use: the bytes and their
    // record go.
    void Drop();

private:
    CString m_bytesPath;
    CString m_recordPath;
    FileContent m_expected;
    CHandle m_file;
    unsigned long long m_kept = 0;
    std::string m_validator;
};
