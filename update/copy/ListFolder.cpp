/*
 * Runs one file-system search and splits the result into file names and folder names, with
 * optional file states kept in step with the file names. DiskListing hands out one shared,
 * stateless object that puts this search behind the FolderListing interface and adds an error code
 * when nothing was listed.
 */
#include "update/copy/ListFolder.h"

#include "framework/FileFind.h"
#include "system/FileInfo.h"
#include "update/copy/FolderListing.h"
#include "update/copy/ListedFiles.h"

#include <windows.h>

namespace {

class Disk : public FolderListing {
public:
    int List(const CString& pattern, CString& searchFolder, CStringArray& fileNames,
             CStringArray& folderNames, unsigned long& error,
             std::vector<FileState>* fileStates) const override {
        const int count = ListFolder(pattern, searchFolder, fileNames, folderNames, fileStates);
        // Zero names can mean a failed search or a folder holding only "." and ".."; searchFolder
        // tells them apart, since it stays untouched when nothing matched.
        error = count == 0 ? GetLastError() : 0;
        return count;
    }

    bool IsFolder(const CString& path) const override { return ::IsFolder(path); }

    // The search reports a link as a folder with the reparse-point attribute.
    bool IsLink(const CString& folder) const override {
        CFileFind finder;
        if (!finder.FindFile(folder))
            return false;
        finder.FindNextFile();
        return finder.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT) != FALSE;
    }
};

} // namespace

const FolderListing& DiskListing() {
    static const Disk disk;
    return disk;
}

int ListFolder(const CString& pattern, CString& searchFolder, CStringArray& fileNames,
               CStringArray& folderNames, std::vector<FileState>* fileStates) {
    fileNames.RemoveAll();
    folderNames.RemoveAll();
    if (fileStates != nullptr)
        fileStates->clear();
    int count = 0;

    CFileFind finder;
    if (!finder.FindFile(pattern))
        return 0;
    bool first = true;
    bool more = true;
    while (more) {
        // FindNextFile returns FALSE on the last entry while still loading it, so the entry is
        // handled before more is tested.
        more = finder.FindNextFile() != FALSE;
        const CString name = finder.GetFileName();
        if (first) {
            const CString path = finder.GetFilePath();
            // For "C:\pkg\a.txt", 12 characters less the name's 5 leave "C:\pkg\".
            searchFolder = path.Left(path.GetLength() - name.GetLength());
            first = false;
        }
        if (!finder.IsDirectory()) {
            fileNames.Add(name);
            if (fileStates != nullptr)
                fileStates->push_back(ListedState(finder));
            ++count;
        } else if (name != "." && name != "..") {
            folderNames.Add(name);
            ++count;
        }
    }
    finder.Close();
    return count;
}
