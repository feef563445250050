/*
 * Turns a path in the system's ANSI code page into UTF-16, then UTF-8, and hands it to
 * JoinWebPath. Each conversion runs twice, first for the length and then for the text.
 */
#include "web/PackageWebPath.h"

#include <windows.h>

#include <vector>

bool PackageWebPath(const WebAddress& address, const CString& ansiPath, std::string& path,
                    std::string& reason) {
    // MultiByteToWideChar fails on a length of zero, so the empty path is joined without
    // conversion.
    if (ansiPath.IsEmpty())
        return JoinWebPath(address, "", path, reason);
    // Converted whole, never split on bytes first: in a double-byte code page
    // a backslash byte may be the second half of a character.
    const int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansiPath,
                                               ansiPath.GetLength(), nullptr, 0);
    if (wideLength <= 0) {
        reason = "the package path is not valid text in the system's code page";
        return false;
    }
    // Sized without a terminator, because the calls get explicit lengths and therefore write none.
    std::vector<wchar_t> wide(static_cast<size_t>(wideLength));
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansiPath, ansiPath.GetLength(), wide.data(),
                        wideLength);
    const int utf8Length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (utf8Length <= 0) {
        reason = "the package path cannot be written in UTF-8";
        return false;
    }
    std::string utf8(static_cast<size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], utf8Length, nullptr,
                        nullptr);
    return JoinWebPath(address, utf8, path, reason);
}
