/*
 * Asks the platform for the message of an error code and trims its end, so that it can stand
 * inside a longer line.
 */
#include "system/ErrorText.h"

#include <windows.h>

CString SystemErrorText(unsigned long error) {
    char text[512] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof(text), nullptr);
    CString result(text, static_cast<int>(length));
    // The system's text ends in a line end and often a blank.
    while (!result.IsEmpty()) {
        const char last = result[result.GetLength() - 1];
        // "Access is denied." with its CR LF loses three characters and becomes "Access is
        // denied".
        if (last != '\r' && last != '\n' && last != ' ' && last != '.')
            break;
        result = result.Left(result.GetLength() - 1);
    }
    return result.IsEmpty() ? CString("unknown error") : result;
}
