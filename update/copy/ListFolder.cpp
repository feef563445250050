#include "update/copy/ListFolder.h"

#include "framework/FileFind.h"

int ListFolder(const CString& pattern, CString& searchFolder, CStringArray& fileNames,
               CStringArray& folderNames) {
    fileNames.RemoveAll();
    folderNames.RemoveAll();
    int count = 0;

    CFileFind finder;
    if (!finder.FindFile(pattern))
        return 0;
    bool first = true;
    bool more = true;
    while (more) {
        more = finder.FindNextFile() != FALSE;
        const CString name = finder.GetFileName();
        if (first) {
            const CString path = finder.GetFilePath();
            searchFolder = path.Left(path.GetLength() - name.GetLength());
            first = false;
        }
        if (!finder.IsDirectory()) {
            fileNames.Add(name);
            ++count;
        } else if (name != "." && name != "..") {
            folderNames.Add(name);
            ++count;
        }
    }
    finder.Close();
    return count;
}
