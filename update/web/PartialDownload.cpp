/*
 * Keeps a large download on disk so that a later one can go on from it. The constructor decides
 * whether the bytes found can be continued; the caller then uses FeedKept to go on or Restart to
 * begin anew, Append for what arrives, and Drop at the end. The open handle m_file is the shared
 * state: once it is closed, nothing more is kept. Bytes count only beside a record that matches
 * them, so the record is deleted before the bytes are cut or removed.
 */
#include "update/web/PartialDownload.h"

#include "settings/PartialRecord.h"
#include "system/FileInfo.h"
#include "system/TextFile.h"
#include "update/copy/CopyRules.h"
#include "update/web/WebFolder.h"

#include <windows.h>

#include <vector>

namespace {

constexpr char kBytesExtension[] = ".part";
constexpr char kRecordExtension[] = ".rec";
constexpr int kRecordLimit = 4096;

// Also leaves the file pointer at 0, where the next Append writes.
bool Truncate(HANDLE file) {
    LARGE_INTEGER start = {};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

} // namespace

bool IsPartialDownloadName(const CString& name) {
    // 64 is the length of a SHA-256 in hex digits; without a dot, Find gives no such position.
    const int dot = name.Find(".");
    if (dot != 64)
        return false;
    for (int i = 0; i < dot; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    const CString extension = name.Mid(dot);
    return extension == kBytesExtension || extension == kRecordExtension;
}

CPartialDownload::CPartialDownload(const CString& webFolder, const FileContent& expected)
    : m_expected(expected) {
    if (expected.size < kKeptDownloadMinimum || expected.sha256.GetLength() != 64)
        return;
    m_bytesPath = webFolder + expected.sha256 + kBytesExtension;
    m_recordPath = webFolder + expected.sha256 + kRecordExtension;
    if (!FullPathFits(m_bytesPath, kMaxPathBytes) || !MakeOwnFolder(webFolder, true))
        return;
    // Held alone while this download runs: a second launcher keeps nothing.
    m_file.Attach(CreateFileA(m_bytesPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // The checks look at the opened file itself, not its name. A link is opened as the link, and a
    // link count above 1 means that writing here would change a file known by another name too.
    BY_HANDLE_FILE_INFORMATION information = {};
    if (m_file.IsValid() && (!GetFileInformationByHandle(m_file.Get(), &information) ||
                             (information.dwFileAttributes &
                              (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
                             information.nNumberOfLinks != 1)) {
        // Not a file of this launcher's making: never written through.
        m_file.Close();
        // The handle shares no deletion, so it must be closed first.
        DeleteFileA(m_bytesPath);
        return;
    }
    if (!m_file.IsValid())
        return;
    const unsigned long long length =
        (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) |
        information.nFileSizeLow;
    CString text;
    PartialRecord record;
    const bool recorded = ReadWholeFile(m_recordPath, kRecordLimit, text) &&
                          ParsePartialRecord(text, record) && record.sha256 == expected.sha256 &&
                          record.size == expected.size;
    const std::string validator =
        recorded ? ResumeValidator(record.etag.GetString(), record.lastModified.GetString())
                 : std::string();
    // With 200000 bytes expected, 150000 are continued from, but a full 200000 start over, as
    // nothing would be left to ask for. The file pointer is still at 0 here, so FeedKept must run
    // before Append.
    if (length > 0 && length < expected.size && !validator.empty()) {
        m_kept = length;
        m_validator = validator;
        return;
    }
    DeleteFileA(m_recordPath);
    if (!Truncate(m_file.Get()))
        Drop();
}

void CPartialDownload::Restart(const WebResponse& response) {
    if (!m_file.IsValid())
        return;
    m_kept = 0;
    m_validator.clear();
    // The record goes first: bytes without one are never gone on from.
    DeleteFileA(m_recordPath);
    PartialRecord record;
    record.sha256 = m_expected.sha256;
    record.size = m_expected.size;
    record.etag = response.etag.c_str();
    record.lastModified = response.lastModified.c_str();
    const CString text = PartialRecordText(record);
    // The new record is written only once the old bytes are gone, so it never describes them.
    // Without a validator a later request could not go on from the bytes, so none are kept.
    if (ResumeValidator(response.etag, response.lastModified).empty() || text.IsEmpty() ||
        !Truncate(m_file.Get()) || !WriteNewFile(m_recordPath, text))
        Drop();
}

bool CPartialDownload::FeedKept(ContentSink& sink) {
    LARGE_INTEGER start = {};
    if (!m_file.IsValid() || !SetFilePointerEx(m_file.Get(), start, nullptr, FILE_BEGIN)) {
        Drop();
        return false;
    }
    std::vector<char> buffer(1 << 20);
    // Reading through to m_kept leaves the file pointer where Append goes on. A read of 0 bytes
    // means the file is shorter than thought.
    for (unsigned long long fed = 0; fed < m_kept;) {
        const unsigned long long left = m_kept - fed;
        const DWORD want =
            left < buffer.size() ? static_cast<DWORD>(left) : static_cast<DWORD>(buffer.size());
        DWORD got = 0;
        if (!ReadFile(m_file.Get(), buffer.data(), want, &got, nullptr) || got == 0) {
            Drop();
            return false;
        }
        // The sink's refusal says nothing against the kept bytes, so they stay.
        if (!sink.Write(buffer.data(), got))
            return false;
        fed += got;
    }
    return true;
}

// m_kept is not raised here: the next constructor takes the length from the file itself.
void CPartialDownload::Append(const char* data, unsigned long size) {
    DWORD wrote = 0;
    if (m_file.IsValid() &&
        (!WriteFile(m_file.Get(), data, size, &wrote, nullptr) || wrote != size))
        Drop();
}

void CPartialDownload::Drop() {
    // Only what this download holds: another launcher's stays.
    if (!m_file.IsValid())
        return;
    // Closed first, as the bytes cannot be deleted while this handle shares nothing.
    m_file.Close();
    DeleteFileA(m_recordPath);
    DeleteFileA(m_bytesPath);
    m_kept = 0;
    m_validator.clear();
}
