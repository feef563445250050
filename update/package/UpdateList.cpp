#include "update/package/UpdateList.h"

namespace {

bool IsSeparator(char ch) {
    return ch == ';' || ch == ',';
}

} // namespace

CStringArray SplitUpdateList(const char* value, int bound, char* buffer, int bufferSize) {
    CStringArray entries;
    if (buffer == nullptr || bufferSize <= 0 || bound <= 0)
        return entries;
    if (bound > bufferSize)
        bound = bufferSize;
    if (value == nullptr)
        value = "";

    int length = 0;
    while (length < bound - 1 && value[length] != '\0') {
        buffer[length] = value[length];
        ++length;
    }
    buffer[length] = '\0';

    // A cut that does not fall on a separator leaves part of a name (or half a
    // double-byte character) at the end: copying "b.d" for "b.dll", or making
    // a folder "im" for "img", is never what the package meant.
    int usable = length;
    if (value[length] != '\0' && !IsSeparator(value[length])) {
        while (usable > 0 && !IsSeparator(buffer[usable - 1]))
            --usable;
    }

    for (int start = 0; start < usable;) {
        int end = start;
        while (end < usable && !IsSeparator(buffer[end]))
            ++end;
        if (end > start)
            entries.Add(CString(buffer + start, end - start));
        start = end + 1;
    }
    return entries;
}

CStringArray SplitFileList(const CString& files) {
    char workBuffer[kUpdateListBufferSize];
    return SplitUpdateList(files, kFileListBound, workBuffer, sizeof(workBuffer));
}

CStringArray SplitFolderList(const CString& dirs) {
    char workBuffer[kUpdateListBufferSize];
    return SplitUpdateList(dirs, kFolderListBound, workBuffer, sizeof(workBuffer));
}
