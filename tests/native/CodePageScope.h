#pragma once
// Puts the string searches into code page 932 (Japanese, double-byte) for the
// lifetime of the object and back to single-byte afterwards.

#include "framework/CodePage.h"

class CodePage932Scope {
public:
    CodePage932Scope() {
        static const unsigned char kLeadBytes932[12] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
        SetMultibyteCodePage(kLeadBytes932);
    }
    ~CodePage932Scope() { SetMultibyteCodePage(nullptr); }
    CodePage932Scope(const CodePage932Scope&) = delete;
    CodePage932Scope& operator=(const CodePage932Scope&) = delete;
};

// Two katakana/kanji characters whose second byte is a backslash in code page 932.
#define SO "\x83\x5C"
#define HYO "\x95\x5C"
