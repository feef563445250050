// Copies one folder tree and prints how long the copy took, in seconds.
// Usage: copy_bench MODE SOURCE_FOLDER TARGET_FOLDER
//   engine   the update's copy engine (CopyFolderTree), every safety step
//   plain    CopyFileA straight onto each destination, nothing else
//   temp     CopyFileA to a temporary name, then MoveFileExA onto the destination
//   through  as temp, the move written through (MOVEFILE_WRITE_THROUGH)
//   checked  as through, with the source's size and time read before and
//            after and the copy's size read: each step the engine adds
// and, to tell where a walk over a tree that changed little spends its time,
// once over each of SOURCE_FOLDER and TARGET_FOLDER (an existing copy):
//   list     every folder searched, as a walk lists it
//   stat     as list, and every file's attributes read by its path
//   open     as list, and every file opened for reading and closed
//   hash     as list, and every file read whole and hashed (SHA-256)
#include "system/ModulePath.h"
#include "framework/SystemCodePage.h"
#include "update/copy/TreeCopy.h"
#include "update/copy/DiskActions.h"
#include "crypto/Sha256.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum class Mode { Engine, Plain, Temp, Through, Checked, List, Stat, Open, Hash };

bool Stat(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
}

void CopyOne(const std::string& source, const std::string& folder, const std::string& name,
             Mode mode) {
    const std::string destination = folder + name;
    if (mode == Mode::Plain) {
        CopyFileA(source.c_str(), destination.c_str(), FALSE);
        return;
    }
    const std::string temp = folder + "~ldr0000.tmp";
    WIN32_FILE_ATTRIBUTE_DATA before;
    WIN32_FILE_ATTRIBUTE_DATA after;
    WIN32_FILE_ATTRIBUTE_DATA copy;
    if (mode == Mode::Checked)
        Stat(source, before);
    CopyFileA(source.c_str(), temp.c_str(), TRUE);
    if (mode == Mode::Checked) {
        Stat(source, after);
        Stat(temp, copy);
    }
    MoveFileExA(temp.c_str(), destination.c_str(),
                MOVEFILE_REPLACE_EXISTING | (mode == Mode::Temp ? 0 : MOVEFILE_WRITE_THROUGH));
}

// Each entry below root + relative in the search's order: enter(relative)
// for each folder as it is entered (the first itself, as ""), file(relative,
// name) for each file, a folder's tree as the search meets it.
template <typename Enter, typename File>
void Walk(const std::string& root, const std::string& relative, Enter& enter, File& file) {
    enter(relative);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((root + relative + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = relative + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            Walk(root, path, enter, file);
        else
            file(path, name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// The tree below source into target, folder by folder, as the search meets it.
void CopyTree(const std::string& source, const std::string& target, Mode mode) {
    auto enter = [&](const std::string& relative) {
        CreateDirectoryA((target + relative).c_str(), nullptr);
    };
    auto file = [&](const std::string& relative, const std::string& name) {
        const std::string folder = target + relative.substr(0, relative.size() - name.size());
        CopyOne(source + relative, folder, name, mode);
    };
    Walk(source, "", enter, file);
}

// Searches every folder below folder, doing mode's step to each file found.
void Visit(const std::string& folder, Mode mode) {
    auto enter = [](const std::string&) {};
    auto file = [&](const std::string& relative, const std::string&) {
        const std::string path = folder + relative;
        if (mode == Mode::Stat) {
            WIN32_FILE_ATTRIBUTE_DATA attributes;
            Stat(path, attributes);
        } else if (mode == Mode::Open) {
            const HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, 0, nullptr);
            if (opened != INVALID_HANDLE_VALUE)
                CloseHandle(opened);
        } else if (mode == Mode::Hash) {
            Sha256Digest digest;
            unsigned long long size = 0;
            HashFile(path.c_str(), digest, size);
        }
    };
    Walk(folder, "", enter, file);
}

} // namespace

int main(int argc, char** argv) {
    struct Named {
        const char* name;
        Mode mode;
    };
    const Named modes[] = {
        {"engine", Mode::Engine},   {"plain", Mode::Plain},     {"temp", Mode::Temp},
        {"through", Mode::Through}, {"checked", Mode::Checked}, {"list", Mode::List},
        {"stat", Mode::Stat},       {"open", Mode::Open},       {"hash", Mode::Hash}};
    const Named* chosen = nullptr;
    for (const auto& candidate : modes) {
        if (argc == 4 && std::strcmp(argv[1], candidate.name) == 0)
            chosen = &candidate;
    }
    if (chosen == nullptr) {
        std::fprintf(stderr,
                     "usage: copy_bench engine|plain|temp|through|checked|list|stat|open|hash "
                     "SOURCE TARGET\n");
        return 2;
    }
    UseSystemCodePageForSearches();
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (chosen->mode == Mode::Engine) {
        DiskActions actions(GetModulePath());
        CopyReport report;
        CopyWalk walk{actions, report};
        CopyFolderTree(argv[2], argv[3], walk);
    } else if (chosen->mode >= Mode::List) {
        Visit(argv[2], chosen->mode);
        Visit(argv[3], chosen->mode);
    } else {
        std::string source = argv[2];
        std::string target = argv[3];
        while (!source.empty() && source.back() == '\\')
            source.pop_back();
        const size_t slash = source.find_last_of('\\');
        CopyTree(source, target + "\\" + source.substr(slash + 1), chosen->mode);
    }
    QueryPerformanceCounter(&end);
    std::printf("%.3f\n", static_cast<double>(end.QuadPart - start.QuadPart) /
                              static_cast<double>(frequency.QuadPart));
    return 0;
}
