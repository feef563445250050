/*
 * Renames or deletes through SetFileInformationByHandle, which is looked up at run time; where it
 * is absent, the last error is set here, as no system call has failed.
 */
#include "system/FileRename.h"

#include "system/LoadedApis.h"

#include <cstring>
#include <vector>

bool RenameOpenFile(HANDLE file, const CString& destination) {
    const SetFileInformationFunction setInformation = SetFileInformationByHandleEntry();
    if (setInformation == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    char full[MAX_PATH];
    const DWORD fullLength = GetFullPathNameA(destination, MAX_PATH, full, nullptr);
    if (fullLength == 0 || fullLength >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, full, -1, nullptr, 0);
    // 0 is a failed conversion, and 1 would be the terminating zero alone.
    if (wideLength <= 1)
        return false;
    // The name's length in bytes without the zero that wideLength counts: "C:\a.txt" has a
    // wideLength of 9 and takes 16 bytes.
    const size_t nameBytes = static_cast<size_t>(wideLength - 1) * sizeof(WCHAR);
    // FILE_RENAME_INFO already holds one WCHAR of the name, which leaves room for the zero that
    // the second conversion writes.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    FILE_RENAME_INFO* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    MultiByteToWideChar(CP_ACP, 0, full, -1, info->FileName, wideLength);
    return setInformation(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

bool DeleteOpenFile(HANDLE file) {
    const SetFileInformationFunction setInformation = SetFileInformationByHandleEntry();
    if (setInformation == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return setInformation(file, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}
