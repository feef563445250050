/*
 * Takes paths apart and puts them together purely as text. The functions differ in how they treat
 * a trailing backslash and a path that has none, so one cannot simply replace another.
 */
#include "settings/PathStrings.h"

#include <cstring>

namespace {

bool EndsInBackslash(const CString& text) {
    const int length = text.GetLength();
    return length > 0 && text[length - 1] == '\\';
}

} // namespace

void SplitPath(const CString& path, CString& folder, CString& name) {
    int start = 0;
    // Each backslash found overwrites the split before it: "C:\a\b" gives "C:\" and "a\b" first,
    // then "C:\a\" and "b". path is searched again after folder is set, so neither output may be
    // path itself.
    for (;;) {
        const int found = path.Find("\\", start);
        if (found < 0)
            return;
        folder = path.Left(found + 1);
        name = path.Mid(found + 1);
        start = found + 1;
    }
}

CString AddTrailingBackslash(const char* path) {
    CString result(path);
    if (!result.IsEmpty() && !EndsInBackslash(result))
        result += '\\';
    return result;
}

CString JoinPath(const CString& folder, const CString& name) {
    CString result(folder);
    // An empty folder gets a backslash too: joined with "x" it gives "\x".
    if (!EndsInBackslash(result))
        result += '\\';
    result += name;
    return result;
}

CString LastPathComponent(const CString& path) {
    const int length = path.GetLength();
    // Starting before a trailing backslash makes "C:\a\b\" give "b\" and not an empty name.
    int i = EndsInBackslash(path) ? length - 2 : length - 1;
    for (; i >= 0; --i) {
        if (path[i] == '\\')
            return path.Mid(i + 1);
    }
    return path;
}

void CutAtLastBackslash(char* path) {
    const size_t length = std::strlen(path);
    if (length == 0)
        return;
    size_t i = length - 1;
    while (i > 0 && path[i] != '\\')
        --i;
    path[i] = '\0';
}
