/*
 * Turns what a command found into console output: program text converted to UTF-8, JSON printed
 * whole or piece by piece, and failures on stderr. All JSON values pass through Dump. JsonWriter
 * keeps no output, only a flag for each open level, so its calls must nest: BeginList with
 * EndList, BeginItem with EndItem, and End last.
 */
#include "tools/pack/base/Output.h"

#include "system/ErrorText.h"

#include <windows.h>

#include <cstdio>
#include <string>

std::string Utf8(const CString& text) {
    const int length = text.GetLength();
    // A length of zero is an error to MultiByteToWideChar, so empty text returns before it.
    if (length == 0)
        return std::string();
    // Each conversion runs twice, first to measure and then to fill. As the length is passed, no
    // terminator is counted. In code page 1252 an "é" is one byte, then one wide character, then
    // two bytes of UTF-8.
    const int wide = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    std::wstring buffer(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, &buffer[0], wide);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, &result[0], bytes, nullptr, nullptr);
    return result;
}

namespace {

// Utf8 gives well-formed UTF-8; should a byte slip through that is not, it is
// replaced rather than ending the program.
std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Put(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

void PrintJson(const Json& json) {
    std::printf("%s\n", Dump(json).c_str());
}

JsonWriter::JsonWriter() : m_empty{true} {
    Put("{");
}

// The first entry at a level finds the flag true, writes no comma and clears it; each later one
// writes the comma first.
void JsonWriter::Separate() {
    if (!m_empty.back())
        Put(",");
    m_empty.back() = false;
}

void JsonWriter::Key(const char* key) {
    Separate();
    Put(Dump(Json(key)) + ":");
}

void JsonWriter::Member(const char* key, const Json& value) {
    Key(key);
    Put(Dump(value));
}

void JsonWriter::BeginList(const char* key) {
    Key(key);
    Put("[");
    // Pushed only after Key, whose comma belongs to the enclosing level.
    m_empty.push_back(true);
}

void JsonWriter::Item(const Json& value) {
    Separate();
    Put(Dump(value));
}

void JsonWriter::BeginItem(const Json& head) {
    Separate();
    // A head of {"a":1} is written as {"a":1 and pushes false, so the next member starts with a
    // comma; an empty head writes { and pushes true.
    std::string text = Dump(head.is_object() ? head : Json::object());
    text.pop_back(); // its closing brace comes with EndItem
    Put(text);
    m_empty.push_back(head.empty());
}

void JsonWriter::EndItem() {
    Put("}");
    // The enclosing level's flag is on top again, already cleared when this item began.
    m_empty.pop_back();
}

void JsonWriter::EndList() {
    Put("]");
    m_empty.pop_back();
}

void JsonWriter::End() {
    Put("}\n");
    m_empty.clear();
}

CString SystemReason(unsigned long error) {
    return SystemErrorText(error) + " (error " + std::to_string(error).c_str() + ")";
}

int PrintFailure(const char* command, const Failure& failure) {
    std::fprintf(stderr, "loader-pack %s: %s\n", command, failure.message.GetString());
    return failure.code;
}

void PrintLookText(const PackageAtInstall& look, int labelWidth) {
    // A package from a web server by its address, not the folder that holds
    // what was read of it.
    const CString& package = look.web ? look.source : look.package.updatePath;
    std::printf("%-*s %s   verid %s\n", labelWidth,
                "package:", package.IsEmpty() ? "none" : package.GetString(),
                look.package.settings.versionId.GetString());
    std::printf("%-*s %s   installed verid %s\n", labelWidth, "install:", look.install.GetString(),
                look.installedId.GetString());
}

Json LookJson(const PackageAtInstall& look) {
    Json json;
    json["package"] = Utf8(look.web ? look.source : look.package.updatePath);
    json["packageId"] = Utf8(look.package.settings.versionId);
    json["install"] = Utf8(look.install);
    json["installedId"] = Utf8(look.installedId);
    return json;
}
