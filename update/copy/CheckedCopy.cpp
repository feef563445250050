#include "update/copy/CheckedCopy.h"

#include "crypto/Sha256.h"

#include <windows.h>

#include <vector>

namespace {

CheckedCopy Failed(CopyFailure failure, unsigned long error = 0) {
    CheckedCopy result;
    result.failure = failure;
    result.error = error;
    return result;
}

// A copy that is not kept goes at once.
CheckedCopy Discarded(CheckedCopy& result, const CString& copyPath, CopyFailure failure,
                      unsigned long error = 0) {
    result.copy.Close();
    DeleteFileA(copyPath);
    return Failed(failure, error);
}

} // namespace

CheckedCopy CopyExpectedContent(const CString& source, const CString& copyPath,
                                const FileContent& expected, CopyProgress* progress) {
    // Nobody writes the source while it is read.
    const CHandle from(CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!from.IsValid())
        return Failed(CopyFailure::System, GetLastError());
    LARGE_INTEGER size;
    if (!GetFileSizeEx(from.Get(), &size))
        return Failed(CopyFailure::System, GetLastError());
    if (static_cast<unsigned long long>(size.QuadPart) != expected.size)
        return Failed(CopyFailure::NotAsSigned);
    FILETIME written;
    const bool timeKnown = GetFileTime(from.Get(), nullptr, nullptr, &written) != FALSE;

    CheckedCopy result;
    result.copy.Attach(CreateFileA(copyPath, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!result.copy.IsValid())
        return Failed(CopyFailure::System, GetLastError());

    CSha256 hash;
    std::vector<unsigned char> buffer(1 << 20);
    unsigned long long copied = 0;
    // One byte past the expected size tells a file that grew.
    const unsigned long long limit = expected.size + 1;
    const bool canHash = hash.IsValid();
    while (canHash && copied < limit) {
        if (progress != nullptr && progress->Cancelled())
            return Discarded(result, copyPath, CopyFailure::System, ERROR_CANCELLED);
        const unsigned long long left = limit - copied;
        const DWORD want =
            left < buffer.size() ? static_cast<DWORD>(left) : static_cast<DWORD>(buffer.size());
        DWORD read = 0;
        if (!ReadFile(from.Get(), buffer.data(), want, &read, nullptr))
            return Discarded(result, copyPath, CopyFailure::System, GetLastError());
        if (read == 0)
            break;
        DWORD wrote = 0;
        if (!WriteFile(result.copy.Get(), buffer.data(), read, &wrote, nullptr) || wrote != read)
            return Discarded(result, copyPath, CopyFailure::System, GetLastError());
        hash.Update(buffer.data(), read);
        copied += read;
        if (progress != nullptr)
            progress->FileCopied(copied);
    }
    Sha256Digest digest;
    if (!canHash || !hash.Finish(digest) || copied != expected.size ||
        !(HexOf(digest) == expected.sha256))
        return Discarded(result, copyPath, CopyFailure::NotAsSigned);
    if (timeKnown)
        SetFileTime(result.copy.Get(), nullptr, nullptr, &written);
    return result;
}
