/*
 * Hashes files and judges them against an expected size and SHA-256, by path or through a handle
 * already open. JudgeArrival opens the path and leaves the verdict to JudgeOpenFile. ArrivalMemo
 * keeps verdicts by path and expected content; while gathering, it only notes new questions, and
 * JudgeGathered settles them on several threads. A Missing given while gathering is provisional,
 * so callers must ask again afterwards.
 */
#include "update/copy/FileArrival.h"

#include "crypto/Sha256.h"
#include "system/Handle.h"
#include "system/PathStrings.h"
#include "system/WorkerThread.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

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
    // The handle may have been read already, so its position goes back to the start; otherwise
    // only the rest would be hashed.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
        !HashOpenFile(file, digest, content.size))
        return false;
    content.sha256 = HexOf(digest);
    return true;
}

Arrival JudgeArrival(const CString& path, const FileContent& expected) {
    // Writing is not shared: a file somebody holds open for writing fails to open here and counts
    // as Missing.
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
    // With 100 bytes expected, a file that grows to 150 after the size check is read to 101, which
    // is enough to give DiffersInSize.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
        !HashOpenFile(file, digest, found.size, expected.size + 1))
        return Arrival::Missing;
    found.sha256 = HexOf(digest);
    if (found.size != expected.size)
        return Arrival::DiffersInSize;
    return found.sha256 == expected.sha256 ? Arrival::Whole : Arrival::Differs;
}

// The expected content is part of the key, so one path judged against two packages keeps two
// answers. A line break cannot occur in a Windows path, so the parts stay distinct.
std::string ArrivalMemo::KeyOf(const CString& path, const FileContent& expected) const {
    return std::string(FoldedPath(path).GetString()) + '\n' + std::to_string(expected.size) + ' ' +
           expected.sha256.GetString();
}

Arrival ArrivalMemo::Judge(const CString& path, const FileContent& expected) {
    const std::string key = KeyOf(path, expected);
    const auto found = m_judged.find(key);
    if (found != m_judged.end())
        return found->second;
    if (m_gathering) {
        // The provisional answer stays out of m_judged, where it would pass for a real one. A
        // repeated question keeps its first note.
        m_asked.emplace(key, Asked{path, expected});
        return Arrival::Missing;
    }
    const Arrival arrival = JudgeArrival(path, expected);
    m_judged[key] = arrival;
    return arrival;
}

namespace {

// The judgements shared by the threads: each takes the next one not taken,
// and writes only its own answer.
struct JudgingWork {
    std::vector<const CString*> paths;
    std::vector<const FileContent*> expected;
    std::vector<Arrival> answers;
    std::atomic<size_t> next{0};
};

void JudgeShare(void* argument) {
    JudgingWork& work = *static_cast<JudgingWork*>(argument);
    // With three paths the threads draw 0, 1 and 2 between them; a draw of 3 or more ends a
    // thread.
    for (size_t i = work.next++; i < work.paths.size(); i = work.next++)
        work.answers[i] = JudgeArrival(*work.paths[i], *work.expected[i]);
}

size_t JudgingThreads(size_t judgements) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t processors = system.dwNumberOfProcessors > 0 ? system.dwNumberOfProcessors : 1;
    return std::min({processors, size_t(4), judgements});
}

} // namespace

// The work holds pointers into m_asked, so that map must stay unchanged until the answers are
// stored, and is cleared last.
void ArrivalMemo::JudgeGathered() {
    m_gathering = false;
    JudgingWork work;
    std::vector<const std::string*> keys;
    for (const auto& asked : m_asked) {
        keys.push_back(&asked.first);
        work.paths.push_back(&asked.second.path);
        work.expected.push_back(&asked.second.expected);
    }
    work.answers.assign(keys.size(), Arrival::Missing);
    {
        // This thread judges too; a helper that cannot start leaves its
        // share to the others.
        std::vector<std::unique_ptr<CWorkerThread>> helpers;
        // Counting starts at 1 for the calling thread: four threads mean three helpers, and one or
        // no judgement means none.
        for (size_t i = 1; i < JudgingThreads(keys.size()); ++i) {
            helpers.push_back(std::make_unique<CWorkerThread>());
            helpers.back()->Start(JudgeShare, &work);
        }
        JudgeShare(&work);
    } // every helper has ended here
    for (size_t i = 0; i < keys.size(); ++i)
        m_judged[*keys[i]] = work.answers[i];
    m_asked.clear();
}
