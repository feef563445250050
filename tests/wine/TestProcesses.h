#pragma once
// Processes for the Windows tests: starting a program and collecting its end,
// and whether its windows have a display.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Starts commandLine (the program's path first, quoted where it has blanks)
// with the given current folder (empty: this process's), creation flags and
// show state. Returns the process handle, or nullptr when it did not start.
HANDLE StartProgram(const std::string& commandLine, const std::string& currentFolder = "",
                    DWORD flags = 0, WORD show = SW_SHOWNORMAL);

// Starts a console program with its standard output and errors going to
// outputFile; the process handle, or nullptr when it did not start.
HANDLE StartWithOutput(const std::string& commandLine, const std::string& outputFile);

// Runs a console program to its end (killed after timeoutMs) with its
// standard output going to outputFile; returns its exit code.
DWORD RunWithOutput(const std::string& commandLine, const std::string& outputFile,
                    DWORD timeoutMs = 120000);

// Looks every 10 ms until done() holds; false once timeoutMs passed without.
bool AwaitThat(const std::function<bool()>& done, DWORD timeoutMs = 60000);

// Whether windows can be shown: a display names where.
bool HaveDisplay();

// What a process that never ended in time is reported with.
const DWORD kNoExitCode = 0xDEADu;

// The process's exit code once it has ended; after timeoutMs it is killed
// (and gone when this returns) and the result is kNoExitCode. Closes the handle.
DWORD FinishProcess(HANDLE process, DWORD timeoutMs);

// Under Wine, runs a Unix program on the Unix names of one or two Windows
// paths (second may be empty) and waits until done() holds: the handle of a
// Unix process does not wait. False when not under Wine or done() never held.
bool RunUnix(const char* program, const std::string& first, const std::string& second,
             const std::function<bool()>& done);

// Wine shows Unix directory links as folders (with the reparse-point
// attribute) and follows them; its CreateSymbolicLinkA makes none, so tests
// ask the Unix ln for them. False when no link was made.
bool MakeUnixLink(const std::string& link, const std::string& target);
// Wine's RemoveDirectory does not remove such a link; the Unix rm does.
bool RemoveUnixLink(const std::string& link);
// Whether path is there with the reparse-point attribute.
bool IsLinkPath(const std::string& path);

// Links to files or folders made by the Unix ln, removed by the Unix rm when
// the set goes or is cleared: Wine shows a link to a file as the file itself,
// and its own calls remove what a link leads to, never the link.
class UnixLinkSet {
public:
    UnixLinkSet() = default;
    ~UnixLinkSet() { Clear(); }
    UnixLinkSet(const UnixLinkSet&) = delete;
    UnixLinkSet& operator=(const UnixLinkSet&) = delete;

    // A trailing backslash on either path is dropped. False when no link was
    // made (not under Wine).
    bool Make(const std::string& link, const std::string& target);
    void Clear();

private:
    std::vector<std::string> m_links;
};
