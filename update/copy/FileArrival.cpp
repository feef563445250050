#include "update/copy/FileArrival.h"

#include "crypto/Sha256.h"
#include "system/Handle.h"
#include "system/PathStrings.h"

bool ReadFileContent(const CString& path, FileContent& content) {
    Sha256Digest digest;
    if (!HashFile(path, digest, content.size))
        return false;
    content.sha256 = HexOf(digest);
    return true;
}

bool ReadOpenFileContent(HANDLE file, FileContent& content) {
    LARGE_INTEGER start{};
    Sha256Digest digest;
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
        !HashOpenFile(file, digest, content.size))
        return false;
    content.sha256 = HexOf(digest);
    return true;
}

Arrival JudgeArrival(const CString& path, const FileContent& expected) {
    const CHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return file.IsValid() ? JudgeOpenFile(file.Get(), expected) : Arrival::Missing;
}

Arrival JudgeOpenFile(HANDLE file, const FileContent& expected) {
    // A file of another size is told apart before a byte of it is hashed.
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return Arrival::Missing;
    if (static_cast<unsigned long long>(size.QuadPart) != expected.size)
        return Arrival::DiffersInSize;
    // A file that grows meanwhile is read no further than shows it.
    LARGE_INTEGER start{};
    Sha256Digest digest;
    FileContent found;
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
        !HashOpenFile(file, digest, found.size, expected.size + 1))
        return Arrival::Missing;
    found.sha256 = HexOf(digest);
    if (found.size != expected.size)
        return Arrival::DiffersInSize;
    return found.sha256 == expected.sha256 ? Arrival::Whole : Arrival::Differs;
}

Arrival ArrivalMemo::Judge(const CString& path, const FileContent& expected) {
    const std::string key = std::string(FoldedPath(path).GetString()) + '\n' +
                            std::to_string(expected.size) + ' ' + expected.sha256.GetString();
    const auto found = m_judged.find(key);
    if (found != m_judged.end())
        return found->second;
    const Arrival arrival = JudgeArrival(path, expected);
    m_judged[key] = arrival;
    return arrival;
}
