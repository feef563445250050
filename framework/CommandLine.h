#pragma once
// The argument text: the process command line without the program's own name
// and the blanks behind it, as the application object receives it.

// Returns a pointer into commandLine (or to an empty string when it is null).
// The name ends at the first byte of 32 or below outside double quotes; each
// quote toggles; a double-byte character of the current code page is stepped
// over whole. Bytes 1..32 after the name are skipped; trailing blanks stay.
const char* FindArgumentText(const char* commandLine);
