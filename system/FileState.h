#pragma once
// What tells a file's content apart cheaply: its size and last write time.
// Plain values, known to code that never touches the file system.

struct FileState {
    unsigned long long size = 0;
    unsigned long long written = 0;
};

inline bool operator==(const FileState& left, const FileState& right) {
    return left.size == right.size && left.written == right.written;
}
