#pragma once
// Files for the Windows tests: writing and reading them, their times, and a
// whole folder's content as one value to compare.

#include <windows.h>

#include <map>
#include <string>
#include <vector>

bool WriteFileText(const std::string& path, const std::string& text);
// For fixtures beyond the 260-byte limit of the ANSI calls.
bool WriteLongFileText(const std::string& path, const std::string& text);
// A file of size bytes in which no two blocks repeat.
bool WriteBigFile(const std::string& path, size_t size, unsigned seed);
// Empty when the file cannot be read.
std::string ReadFileText(const std::string& path);
bool FileExists(const std::string& path);
// How many names the file at path has; 0 when it cannot be opened.
DWORD LinksOf(const std::string& path);
// Whether anything matches a search pattern ("folder\\~ldr????.tmp").
bool AnyNamed(const std::string& pattern);

// The last write time of a file, 0 when it cannot be read.
unsigned long long LastWriteTime(const std::string& path);
// Sets a file's last write time to a day in 2001.
bool MakeFileOld(const std::string& path);

// Lines of text, each without its line end ("\n" or "\r\n").
std::vector<std::string> SplitLines(const std::string& text);
// The record of the probe or the box watcher: key=value lines.
std::map<std::string, std::string> ReadRecord(const std::string& path);

// Everything below folder (which ends in a backslash), by relative path. A
// folder's path ends in a backslash and maps to "<dir>"; a link maps to
// "<link>" and is not followed; a file maps to its text, or from 64 KiB on to
// its size and a checksum.
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const std::string& folder);
// What Snapshot gives for a file of that content.
std::string SnapshotOfContent(const std::string& text);
