#pragma once
// How far the copy has come, told by the disk's actions as they copy: on the
// copying thread, one file after the other.

#include "framework/CString.h"

class CopyProgress {
public:
    virtual ~CopyProgress() = default;
    // A file of size bytes begins to be copied to destination.
    virtual void FileStarted(const CString& destination, unsigned long long size) = 0;
    // So many bytes of it have been copied.
    virtual void FileCopied(unsigned long long bytes) = 0;
    // The file is done with, copied or not.
    virtual void FileEnded() = 0;
    // Asked as the copy goes: once true, the file being copied is abandoned
    // and no other is begun.
    virtual bool Cancelled() const { return false; }
};
