#pragma once
// The one judgement of whether a file holds what was meant to arrive: its
// size, then its SHA-256. The run checks copies of signed packages with it,
// the publishers' tool checks installs. No file is read past one byte more
// than was meant to arrive.

#include "framework/CString.h"

#include <windows.h>

#include <map>
#include <string>

struct FileContent {
    unsigned long long size = 0;
    CString sha256; // lower-case hexadecimal
};

// The content of the file at path; false when it cannot be read.
bool ReadFileContent(const CString& path, FileContent& content);
// The same of a file open for reading, read from its start.
bool ReadOpenFileContent(HANDLE file, FileContent& content);

enum class Arrival {
    Whole,
    Missing,       // no file at path, or one that cannot be read
    DiffersInSize, // told without reading the file
    Differs,
};
Arrival JudgeArrival(const CString& path, const FileContent& expected);
// The same of a file open for reading, read from its start: what is judged is
// what the handle holds, whatever its path meanwhile.
Arrival JudgeOpenFile(HANDLE file, const FileContent& expected);

// Judgements of installed files remembered for one run: the plan that counts
// the bytes to move and the run that moves them hash each file once. Used
// from one thread at a time.
class ArrivalMemo {
public:
    Arrival Judge(const CString& path, const FileContent& expected);

    // From here on, a judgement not yet made is noted and answered Missing,
    // until JudgeGathered makes every one noted, on as many threads as the
    // computer has processors (four at most): opening and hashing thousands
    // of files one after another leaves the processors and the disk waiting.
    void StartGathering() { m_gathering = true; }
    void JudgeGathered();

private:
    struct Asked {
        CString path;
        FileContent expected;
    };
    std::string KeyOf(const CString& path, const FileContent& expected) const;

    std::map<std::string, Arrival> m_judged; // by folded path, size and hash
    bool m_gathering = false;
    std::map<std::string, Asked> m_asked; // while gathering, by the same key
};
