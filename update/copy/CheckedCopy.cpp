/*
 * Copies a file whose size and hash are known beforehand and keeps the copy only if it matches
 * both. CopyExpectedContent creates the new file and hands a CopySink to the feed, which pushes
 * the source's bytes into it block by block; the sink writes, hashes and counts them. Afterwards
 * the sink's failure is looked at first, then the feed's, then the digest and size. On success the
 * caller receives the copy's handle still open.
 */
#include "update/copy/CheckedCopy.h"

#include "crypto/Sha256.h"

#include <vector>

namespace {

CheckedCopy Failed(CopyFailure failure, unsigned long error = 0, const CString& detail = {}) {
    CheckedCopy result;
    result.failure = failure;
    result.error = error;
    result.detail = detail;
    return result;
}

FeedResult FeedFailed(CopyFailure failure, unsigned long error = 0) {
    FeedResult result;
    result.failure = failure;
    result.error = error;
    return result;
}

class DiskSource : public ContentFeed {
public:
    FeedResult Feed(const CString& source, const FileContent& expected,
                    ContentSink& sink) override {
        // Nobody writes the source while it is read.
        const CHandle from(CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!from.IsValid())
            return FeedFailed(CopyFailure::System, GetLastError());
        LARGE_INTEGER size;
        if (!GetFileSizeEx(from.Get(), &size))
            return FeedFailed(CopyFailure::System, GetLastError());
        // A size that is already wrong ends the feed before a byte is read.
        if (static_cast<unsigned long long>(size.QuadPart) != expected.size)
            return FeedFailed(CopyFailure::NotAsSigned);
        FeedResult result;
        result.timeKnown = GetFileTime(from.Get(), nullptr, nullptr, &result.written) != FALSE;
        // Small enough for the heap to keep and hand out again (see HashOpenFile).
        std::vector<unsigned char> buffer(1 << 16);
        // One byte past the expected size tells a file that grew.
        const unsigned long long limit = expected.size + 1;
        // For an expected size of 100000 the limit is 100001: the reads ask for 65536, then 34465
        // bytes. An unchanged file gives 34464 to the second, and a third read for 1 byte returns
        // 0 and ends the loop.
        for (unsigned long long read = 0; read < limit;) {
            const unsigned long long left = limit - read;
            const DWORD want =
                left < buffer.size() ? static_cast<DWORD>(left) : static_cast<DWORD>(buffer.size());
            DWORD got = 0;
            if (!ReadFile(from.Get(), buffer.data(), want, &got, nullptr))
                return FeedFailed(CopyFailure::System, GetLastError());
            if (got == 0)
                break;
            // The sink keeps its own reason, so the feed stops here without reporting a failure.
            if (!sink.Write(buffer.data(), got))
                break;
            read += got;
        }
        return result;
    }
};

// Writes what arrives to the new file, hashing it and telling the progress.
class CopySink : public ContentSink {
public:
    CopySink(HANDLE file, unsigned long long limit, CopyProgress* progress)
        : m_file(file), m_limit(limit), m_progress(progress) {}

    // Cancelling is noticed between blocks, before the next one is written.
    bool Write(const void* data, unsigned long size) override {
        if (m_progress != nullptr && m_progress->Cancelled())
            return Stop(CopyFailure::System, ERROR_CANCELLED);
        if (!m_hash.IsValid())
            return Stop(CopyFailure::NotAsSigned, 0);
        // m_written never exceeds m_limit, so the subtraction cannot wrap. With an expected size
        // of 10 the limit is 11: after 8 bytes a block of 4 is refused, while one of 3 passes and
        // is caught by the final size check.
        if (size > m_limit - m_written)
            return Stop(CopyFailure::NotAsSigned, 0);
        DWORD wrote = 0;
        if (!WriteFile(m_file, data, size, &wrote, nullptr) || wrote != size)
            return Stop(CopyFailure::System, GetLastError());
        m_hash.Update(data, size);
        m_written += size;
        if (m_progress != nullptr)
            m_progress->FileCopied(m_written);
        return true;
    }

    unsigned long long Written() const { return m_written; }
    // Finishes the hash, so it is asked for once, after the last Write.
    bool Digest(CString& hex) {
        Sha256Digest digest;
        if (!m_hash.IsValid() || !m_hash.Finish(digest))
            return false;
        hex = HexOf(digest);
        return true;
    }
    CopyFailure failure = CopyFailure::None;
    unsigned long error = 0;

private:
    bool Stop(CopyFailure why, unsigned long code) {
        failure = why;
        error = code;
        return false;
    }

    HANDLE m_file;
    unsigned long long m_limit;
    CopyProgress* m_progress;
    CSha256 m_hash;
    unsigned long long m_written = 0;
};

// A copy that is not kept goes at once.
CheckedCopy Discarded(CheckedCopy& result, const CString& copyPath, CopyFailure failure,
                      unsigned long error = 0, const CString& detail = {}) {
    // Closed first: the file was opened without sharing, so it could not be deleted by name while
    // this handle is open.
    result.copy.Close();
    DeleteFileA(copyPath);
    return Failed(failure, error, detail);
}

} // namespace

ContentFeed& DiskFeed() {
    static DiskSource disk;
    return disk;
}

CheckedCopy CopyExpectedContent(ContentFeed& feed, const CString& source, const CString& copyPath,
                                const FileContent& expected, CopyProgress* progress) {
    CheckedCopy result;
    // CREATE_NEW fails where the name is taken. That failure returns without Discarded, so a file
    // that was there before is neither overwritten nor deleted.
    result.copy.Attach(CreateFileA(copyPath, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!result.copy.IsValid())
        return Failed(CopyFailure::System, GetLastError());
    CopySink sink(result.copy.Get(), expected.size + 1, progress);
    const FeedResult fed = feed.Feed(source, expected, sink);
    // Comes before the feed's result, since a feed stopped by the sink may itself report None.
    if (sink.failure != CopyFailure::None)
        return Discarded(result, copyPath, sink.failure, sink.error);
    if (fed.failure != CopyFailure::None) {
        CheckedCopy failed = Discarded(result, copyPath, fed.failure, fed.error, fed.detail);
        // Discarded builds a new result without this flag, so it is carried over by hand.
        failed.endsRun = fed.endsRun;
        return failed;
    }
    CString hex;
    // A source that ended early also arrives here with None, and is refused for its size.
    if (!sink.Digest(hex) || sink.Written() != expected.size || !(hex == expected.sha256))
        return Discarded(result, copyPath, CopyFailure::NotAsSigned);
    // Set after the last write, which would otherwise move the time again. A failure here does not
    // fail the copy.
    if (fed.timeKnown)
        SetFileTime(result.copy.Get(), nullptr, nullptr, &fed.written);
    return result;
}
