/*
 * Parses the address of an update folder and builds request paths below it. ParseWebAddress()
 * splits the text at the scheme and the next slash, gives the middle to ParseHost() and the rest
 * to CheckFolder(), then fills in a default port and a closing slash. JoinWebPath() relies on that
 * slash when it appends encoded segments to the folder. FormatWebAddress() turns the parsed fields
 * back into text. Refusals go through Fail(), which leaves a reason and returns false.
 */
#include "web/WebAddress.h"

#include <cstdlib>
#include <cstring>

namespace {

// Longer URLs than this are refused by browsers and many servers alike.
constexpr std::size_t kMaxAddressLength = 2048;

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsUnreserved(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
// What a path may hold unencoded besides unreserved characters.
bool IsPathCharacter(char c) {
    return IsUnreserved(c) || std::strchr("!$&'()*+,;=:@/", c) != nullptr;
}

// Lowers only text, so prefix has to be given in lower case. A text shorter than the prefix fails
// at its terminator, before anything past it is read.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != *prefix)
            return false;
    }
    return true;
}

bool Fail(std::string& reason, const char* why) {
    reason = why;
    return false;
}

// Takes what stands between the scheme and the path. A port of 0 is refused when written, so
// address.port stays 0 only when none was given, and ParseWebAddress() can then put in the
// default.
bool ParseHost(const std::string& authority, WebAddress& address, std::string& reason) {
    std::string::size_type portAt = std::string::npos;
    if (!authority.empty() && authority[0] == '[') {
        const std::string::size_type close = authority.find(']');
        if (close == std::string::npos)
            return Fail(reason, "the address's IPv6 host has no closing bracket");
        // For "[::1]:8080" the bracket closes at 4, so three characters from 1 give "::1" and the
        // port's colon is expected at 5.
        address.host = authority.substr(1, close - 1);
        if (address.host.empty() ||
            address.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return Fail(reason, "the address's IPv6 host is not one");
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return Fail(reason, "the address has text after its IPv6 host");
            portAt = close + 1;
        }
    } else {
        portAt = authority.find(':');
        // Without a colon portAt is npos, and substr takes the whole authority as the host.
        address.host = authority.substr(0, portAt);
        if (address.host.empty())
            return Fail(reason, "the address names no host");
        for (const char c : address.host)
            if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_')
                return Fail(reason, "the address's host holds a character a host name cannot "
                                    "(write an international name in its xn-- form)");
    }
    if (portAt == std::string::npos)
        return true;
    const std::string port = authority.substr(portAt + 1);
    // Five digits at most keep the value at 99999 or less, so strtoul cannot overflow and the
    // range check below sees the true number.
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return Fail(reason, "the address's port is not a number");
    const unsigned long value = std::strtoul(port.c_str(), nullptr, 10);
    if (value == 0 || value > 65535)
        return Fail(reason, "the address's port is not between 1 and 65535");
    address.port = static_cast<unsigned short>(value);
    return true;
}

bool CheckFolder(const std::string& folder, std::string& reason) {
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const char c = folder[i];
        if (c == '%') {
            // Both digits must lie inside the string: in "/a%2" the % is at 2 and the size is 4,
            // so 2 + 2 reaches the end and the path is refused.
            if (i + 2 >= folder.size() || !IsHexDigit(folder[i + 1]) || !IsHexDigit(folder[i + 2]))
                return Fail(reason, "the address's path holds a % not followed by two hex digits");
            i += 2;
        } else if (!IsPathCharacter(c))
            return Fail(reason, "the address's path holds a character that must be written as "
                                "%XX (a blank, a backslash, a non-ASCII character)");
    }
    // Servers and proxies resolve dot segments each their own way.
    for (std::string::size_type start = 1; start <= folder.size();) {
        // Starts behind the leading slash. "/a/../b" gives "a" from 1 to 2, then ".." from 3 to 5,
        // which is refused. After a closing slash start equals the size, and substr yields an
        // empty segment there, which passes.
        const std::string::size_type end = folder.find('/', start);
        const std::string segment = folder.substr(start, end - start);
        if (segment == "." || segment == "..")
            return Fail(reason, "the address's path holds a \".\" or \"..\" segment");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

} // namespace

bool LooksLikeWebAddress(const char* text) {
    return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
}

// Clears address first and fills it as it goes, so after a failure it may hold some of the fields
// and should not be used.
bool ParseWebAddress(const char* text, WebAddress& address, std::string& reason) {
    address = WebAddress();
    const std::string whole = text;
    if (whole.size() > kMaxAddressLength)
        return Fail(reason, "the address is longer than 2048 characters");
    std::string::size_type at;
    if (StartsWithNoCase(text, "https://")) {
        address.secure = true;
        at = 8;
    } else if (StartsWithNoCase(text, "http://"))
        at = 7;
    else
        return Fail(reason, "the address does not begin with https:// or http://");
    // Checked on the whole text before it is split, so neither mark can end up in the host or the
    // folder.
    if (whole.find_first_of("?#") != std::string::npos)
        return Fail(reason, "the address has a query or fragment (? or #); an update folder has "
                            "neither");
    const std::string::size_type slash = whole.find('/', at);
    // With no slash, slash is npos and the count runs past the end, which substr cuts to the rest
    // of the text.
    const std::string authority = whole.substr(at, slash - at);
    if (authority.find('@') != std::string::npos)
        return Fail(reason, "the address holds a user name or password (@); the launcher sends "
                            "none of its own");
    if (!ParseHost(authority, address, reason))
        return false;
    if (address.port == 0)
        address.port = address.secure ? 443 : 80;
    address.folder = slash == std::string::npos ? "/" : whole.substr(slash);
    if (!CheckFolder(address.folder, reason))
        return false;
    // Added after the check. The folder is at least "/" here, so back() has a character to look
    // at.
    if (address.folder.back() != '/')
        address.folder += '/';
    return true;
}

std::string FormatWebAddress(const WebAddress& address, const std::string& path) {
    std::string text = address.secure ? "https://" : "http://";
    // A colon in the host can only come from the bracketed form, as ParseHost() cuts a plain name
    // at its first colon; the brackets it removed are put back here.
    text += address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    if (address.port != (address.secure ? 443 : 80))
        text += ":" + std::to_string(address.port);
    return text + (path.empty() ? address.folder : path);
}

bool JoinWebPath(const WebAddress& address, const std::string& relativePath, std::string& path,
                 std::string& reason) {
    static const char kHex[] = "0123456789ABCDEF";
    if (relativePath.empty())
        return Fail(reason, "the package path is empty");
    std::string joined = address.folder;
    std::string::size_type start = 0;
    for (;;) {
        // A trailing separator is refused too: "a/" leaves start at 2, the size of the string, and
        // the segment there is empty.
        const std::string::size_type end = relativePath.find_first_of("\\/", start);
        const std::string segment = relativePath.substr(start, end - start);
        if (segment.empty())
            return Fail(reason, "the package path is absolute or has an empty segment");
        if (segment == "." || segment == "..")
            return Fail(reason, "the package path has a \".\" or \"..\" segment");
        for (const char c : segment) {
            // Where char is signed, a UTF-8 byte above 0x7F would be negative: it would pass for a
            // control character and give a wrong index into kHex.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F)
                return Fail(reason, "the package path holds a control character");
            if (IsUnreserved(c))
                joined += c;
            else {
                // The high half comes first: byte 0xC3 becomes "%C3" and a blank, 0x20, becomes
                // "%20". A % in a file name is encoded as well, as "%25".
                joined += '%';
                joined += kHex[byte >> 4];
                joined += kHex[byte & 0x0F];
            }
        }
        if (end == std::string::npos)
            break;
        joined += '/';
        start = end + 1;
    }
    // Set only on success, so a refused path leaves the caller's string as it was.
    path = joined;
    return true;
}
