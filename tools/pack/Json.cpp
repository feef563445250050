/*
 * Builds JSON text by appending to one string as the caller walks its data. Two flags, shared by
 * every call, place the commas, so no stack of open containers is kept. The caller must pair each
 * begin with its end and, inside an object, call Key before each value.
 */
#include "tools/pack/Json.h"

#include <windows.h>

#include <cstdio>

namespace {

std::string Utf8(const CString& text) {
    const int length = text.GetLength();
    // MultiByteToWideChar fails on a length of zero, so empty text returns early.
    if (length == 0)
        return std::string();
    // The explicit length keeps a terminator out of the counts and the result.
    const int wide = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    std::wstring buffer(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, &buffer[0], wide);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, &result[0], bytes, nullptr, nullptr);
    return result;
}

} // namespace

void JsonWriter::BeforeValue() {
    // Key has already written any comma due, so {"a":1,"b":2} gets its comma before "b" and none
    // after the colon.
    if (m_afterKey)
        m_afterKey = false;
    else if (m_needComma)
        m_text += ',';
}

void JsonWriter::BeginObject() {
    BeforeValue();
    m_text += '{';
    m_needComma = false;
}

void JsonWriter::EndObject() {
    m_text += '}';
    // The closed object is itself a value in its parent, so a sibling after it needs a comma.
    m_needComma = true;
}

void JsonWriter::BeginArray() {
    BeforeValue();
    m_text += '[';
    m_needComma = false;
}

void JsonWriter::EndArray() {
    m_text += ']';
    m_needComma = true;
}

void JsonWriter::Key(const char* key) {
    if (m_needComma)
        m_text += ',';
    Quoted(key);
    m_text += ':';
    m_afterKey = true;
}

void JsonWriter::String(const CString& value) {
    BeforeValue();
    Quoted(value);
    m_needComma = true;
}

void JsonWriter::Quoted(const CString& value) {
    m_text += '"';
    for (const char ch : Utf8(value)) {
        const auto code = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            m_text += '\\';
            m_text += ch;
        } else if (code < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", code);
            m_text += escaped;
        } else {
            m_text += ch;
        }
    }
    m_text += '"';
}

void JsonWriter::Number(long long value) {
    BeforeValue();
    m_text += std::to_string(value);
    m_needComma = true;
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    m_text += value ? "true" : "false";
    m_needComma = true;
}
