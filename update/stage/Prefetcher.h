#pragma once
// Stages the package in the background while the program runs: a look every
// interval, on a thread at the lowest priority (with background I/O where the
// system offers it). Stop ends it at once: a copy in progress is abandoned.

#include "framework/CString.h"

class CPrefetcher {
public:
    CPrefetcher(const CString& launcherFolder, unsigned long intervalSeconds);
    ~CPrefetcher();
    CPrefetcher(const CPrefetcher&) = delete;
    CPrefetcher& operator=(const CPrefetcher&) = delete;

    // The first look comes one interval after; false when no thread could be
    // started, and nothing is staged.
    bool Start();
    // Returns once the looks have ended, or after a short while at most: the
    // launcher ends next, and takes with it a copy that a share never
    // answers.
    void Stop();

    // What the looking thread shares with its owner.
    struct Shared;

private:
    CString m_launcherFolder;
    unsigned long m_intervalMs = 0;
    Shared* m_shared = nullptr; // made by Start
};
