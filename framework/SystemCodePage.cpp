/*
 * Passes on the ANSI code page's lead-byte ranges, or null when it is single-byte or unknown.
 */
#include "framework/SystemCodePage.h"

#include "framework/CodePage.h"

#include <windows.h>

void UseSystemCodePageForSearches() {
    CPINFO info{};
    if (GetCPInfo(GetACP(), &info) && info.MaxCharSize > 1)
        SetMultibyteCodePage(info.LeadByte);
    else
        SetMultibyteCodePage(nullptr);
}
