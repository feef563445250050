#pragma once
// Just enough JSON for loader-pack's --json output: objects and arrays
// written in order, strings converted from the ANSI code page to UTF-8.

#include "framework/CString.h"

#include <string>

class JsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // A key of the object being written; the value follows.
    void Key(const char* key);
    void String(const CString& value);
    void Number(long long value);
    void Bool(bool value);

    const std::string& Text() const { return m_text; }

private:
    void BeforeValue();
    void Quoted(const CString& value);

    std::string m_text;
    bool m_needComma = false;
    bool m_afterKey = false;
};
