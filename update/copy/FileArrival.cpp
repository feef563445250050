#include "update/copy/FileArrival.h"

#include "crypto/Sha256.h"
#include "system/FileInfo.h"

bool ReadFileContent(const CString& path, FileContent& content) {
    Sha256Digest digest;
    if (!HashFile(path, digest, content.size))
        return false;
    content.sha256 = HexOf(digest);
    return true;
}

Arrival JudgeArrival(const CString& path, const FileContent& expected) {
    // A file of another size is told apart before a byte of it is hashed.
    FileState state;
    if (!ReadFileState(path, state))
        return Arrival::Missing;
    if (state.size != expected.size)
        return Arrival::DiffersInSize;
    // A file that grows meanwhile is read no further than shows it.
    Sha256Digest digest;
    FileContent found;
    if (!HashFile(path, digest, found.size, expected.size + 1))
        return Arrival::Missing;
    found.sha256 = HexOf(digest);
    if (found.size != expected.size)
        return Arrival::DiffersInSize;
    return found.sha256 == expected.sha256 ? Arrival::Whole : Arrival::Differs;
}
