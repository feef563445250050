#pragma once
// What the parts of the disk actions report for a file, and the refusal of
// a temporary name that is already taken.

#include "update/copy/CopyWalk.h"

#include <windows.h>

inline FileResult Failed(CopyFailure failure, unsigned long error = 0) {
    return {CopyStep::FileFailed, failure, error};
}

inline FileResult Arrived(bool existed) {
    return {existed ? CopyStep::FileReplaced : CopyStep::FileNew, CopyFailure::None, 0};
}

inline bool IsTaken(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}
