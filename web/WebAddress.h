#pragma once
// The address of an update folder on a web server, http:// or https://, read
// from a setting, and the address of a package file below it. Every byte of
// a request's path is decided here: the folder as written (checked), each
// segment of a package path percent-encoded.

#include <string>

struct WebAddress {
    bool secure = false; // https
    std::string host;    // a name or an IPv4 address; an IPv6 address without its brackets
    unsigned short port = 0;
    std::string folder; // the path, beginning and ending with '/'
};

// Whether text begins as a web address does ("http://" or "https://", any
// case); the rest is ParseWebAddress's to judge.
bool LooksLikeWebAddress(const char* text);

// Reads "http[s]://host[:port][/path]". False, with a reason for the log,
// for anything else: another scheme, a user name or password, a query or
// fragment, an empty or malformed host or port, a character that must be
// encoded, a broken %XX, "." or ".." in the path.
bool ParseWebAddress(const char* text, WebAddress& address, std::string& reason);

// The address as a URL: "https://host[:port]/folder/" (the port only when
// not the scheme's default), then relativePath when given.
std::string FormatWebAddress(const WebAddress& address, const std::string& path = "");

// The request path of a file of the package: the folder, then each segment
// of relativePath (UTF-8, separated by '\' or '/') with every byte but
// letters, digits and "-._~" written as %XX. False, with a reason, when the
// path is empty or absolute, or has an empty, "." or ".." segment or a
// control character.
bool JoinWebPath(const WebAddress& address, const std::string& relativePath, std::string& path,
                 std::string& reason);
