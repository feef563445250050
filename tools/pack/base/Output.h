#pragma once
// What loader-pack's commands print beyond their own lines: JSON, a failure
// on stderr, and the header that plan and verify share.

#include "framework/CString.h"
#include "tools/pack/base/Package.h"

#include <nlohmann/json.hpp>

#include <vector>

// Keys stay in the order they were added, as scripts and readers meet them.
using Json = nlohmann::ordered_json;

// Text of the program (the system's ANSI code page) as JSON carries it: UTF-8.
std::string Utf8(const CString& text);

// One compact line on stdout.
void PrintJson(const Json& json);

// The same line printed a member at a time, for output too large to hold
// whole: one object, whose members may be lists of items, and items objects
// with lists of their own. End closes the line.
class JsonWriter {
public:
    JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void Member(const char* key, const Json& value);
    void BeginList(const char* key);
    void Item(const Json& value);
    // An object item with head's members, to which members and lists follow.
    void BeginItem(const Json& head);
    void EndItem();
    void EndList();
    void End();

private:
    void Separate();
    void Key(const char* key);

    std::vector<bool> m_empty; // per open object or list: nothing in it yet
};

// What stopped a command before it had anything to tell: the exit code (1
// failed, 2 bad input) and why. Code 0 is no failure.
struct Failure {
    int code = 0;
    CString message;
};

// The system's reason for error, with its code: "Access denied (error 5)".
CString SystemReason(unsigned long error);

// "loader-pack COMMAND: message" on stderr; returns the failure's exit code.
int PrintFailure(const char* command, const Failure& failure);

// The package and install a command looked at, and their two ids: the first
// two lines of plan's and verify's text (labels padded to labelWidth), and
// the first four keys of their JSON.
void PrintLookText(const PackageAtInstall& look, int labelWidth);
Json LookJson(const PackageAtInstall& look);
