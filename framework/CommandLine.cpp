/*
 * Scans once from the start of the line and returns a pointer to what follows the name, copying
 * nothing.
 */
#include "framework/CommandLine.h"

#include "framework/CodePage.h"

const char* FindArgumentText(const char* commandLine) {
    if (commandLine == nullptr)
        return "";
    const char* p = commandLine;
    bool inQuotes = false;
    while (*p != '\0') {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && c <= 32)
            break;
        // A lead byte right before the terminator counts as one byte, so the step cannot jump past
        // the end.
        p += (IsLeadByte(c) && p[1] != '\0') ? 2 : 1;
    }
    while (*p != '\0' && static_cast<unsigned char>(*p) <= 32)
        ++p;
    return p;
}
