/*
 * Writes and reads the manifest text, which serves as the signed part of a signature file and,
 * without a signature line, as the index. FormatManifest sets the order of the lines, and
 * ParseManifestText insists on it for the first four. ParseFileLine then sorts the remaining lines
 * into published files and settings, which share one line format. When a parser returns false the
 * manifest may be partly filled, so it must be used only after true.
 */
#include "update/package/PackageManifest.h"

#include "settings/SettingValues.h"
#include "system/PathStrings.h"

#include <cstdlib>
#include <cstring>

const char kSignatureFileName[] = "package.sig";
const char kIndexFileName[] = "package.index";

namespace {

const char kFirstLine[] = "loader package manifest 1";
const char kSignaturePrefix[] = "signature=";
// A signed setting's line: "file=0 <zeros> |key=value".
const char kSettingMark = '|';
// Has the shape of any file line, with a size and 64 digits, so that it passes the checks
// ParseFileLine makes before it looks at the name.
const char kSettingLinePrefix[] =
    "file=0 0000000000000000000000000000000000000000000000000000000000000000 |";

// Add and Find must both build their keys here, or names that differ only in case would miss each
// other.
std::string Key(const CString& name) {
    return FoldedPath(name).GetString();
}

bool StartsWith(const CString& text, const char* prefix) {
    const int length = static_cast<int>(std::strlen(prefix));
    return text.GetLength() >= length && text.Left(length) == prefix;
}

// Upper-case digits are refused, so a digest has one spelling only and can be compared as text.
bool IsHexDigest(const CString& text) {
    if (text.GetLength() != 64)
        return false;
    for (int i = 0; i < 64; ++i) {
        const char ch = text[i];
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')))
            return false;
    }
    return true;
}

// "file=<size> <sha256> <name>"
bool ParseFileLine(const CString& value, PackageManifest& manifest) {
    const std::string text = value.GetString();
    // Only the first two blanks divide the line, so a name may hold blanks itself, as in "12
    // <sha256> read me.txt".
    const size_t firstBlank = text.find(' ');
    if (firstBlank == std::string::npos || firstBlank == 0)
        return false;
    const size_t secondBlank = text.find(' ', firstBlank + 1);
    // An empty name is refused here, which is why name[0] can be read below.
    if (secondBlank == std::string::npos || secondBlank + 1 >= text.size())
        return false;
    // strtoull would also take leading blanks or a sign, so the digits are checked first.
    for (size_t i = 0; i < firstBlank; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    ManifestFile file;
    file.size = std::strtoull(text.substr(0, firstBlank).c_str(), nullptr, 10);
    file.sha256 = text.substr(firstBlank + 1, secondBlank - firstBlank - 1).c_str();
    if (!IsHexDigest(file.sha256))
        return false;
    const std::string name = text.substr(secondBlank + 1);
    if (name[0] != kSettingMark) {
        manifest.Add(name.c_str(), file);
        return true;
    }
    // A setting this launcher does not know is one a later launcher reads.
    const size_t equals = name.find('=');
    if (equals == std::string::npos)
        return false;
    // Leaves out the mark at position 0: in "|prune=1" the sign stands at 6, so the key is the 5
    // characters from 1. The value starts after the first equals sign and may hold more of them.
    const std::string key = name.substr(1, equals - 1);
    const std::string setting = name.substr(equals + 1);
    if (key == "skipunchanged") {
        // Just "1" switches a flag on; any other value reads as off, not as an error.
        manifest.skipUnchanged = setting == "1";
    } else if (key == "prune") {
        manifest.prune = setting == "1";
    } else if (key == "product") {
        manifest.product = setting.c_str();
    } else if (key == "rings") {
        // Kept apart from the value, so that an empty "rings" still differs from none at all.
        manifest.hasRings = true;
        manifest.rings = setting.c_str();
    } else if (key == "rollout") {
        manifest.hasRollout = true;
        manifest.rollout = setting.c_str();
    } else if (key == "required") {
        manifest.required = setting == "1";
    } else if (key == "folder") {
        if (setting.empty())
            return false;
        // Folder lines add up in the order they come, whereas a repeated flag or text replaces the
        // earlier one.
        manifest.folders.push_back(setting.c_str());
    } else if (key == "sequence") {
        // A sequence that cannot be read would let a package pass as the oldest.
        return ParseSequence(setting.c_str(), manifest.sequence);
    }
    return true;
}

} // namespace

const ManifestFile* PackageManifest::Find(const CString& name) const {
    const auto found = entries.find(Key(name));
    return found == entries.end() ? nullptr : &found->second;
}

void PackageManifest::Add(const CString& name, const ManifestFile& file) {
    // The name comes from the argument, as ParseFileLine leaves the one in file empty. Adding a
    // name that differs only in case replaces the entry and its spelling.
    ManifestFile named = file;
    named.name = name;
    entries[Key(name)] = named;
}

// The signature covers these exact bytes, so equal manifests must give equal text: the settings
// have a fixed order and the entries follow the sorted keys of the map. The version id and both
// lists are written even when empty, because the parser expects them on their lines, while
// settings that are off or absent get no line.
CString FormatManifest(const PackageManifest& manifest) {
    CString text = CString(kFirstLine) + "\r\n";
    text += "verid=" + manifest.versionId + "\r\n";
    text += "files=" + manifest.files + "\r\n";
    text += "dirs=" + manifest.dirs + "\r\n";
    if (manifest.skipUnchanged)
        text += CString(kSettingLinePrefix) + "skipunchanged=1\r\n";
    if (manifest.prune)
        text += CString(kSettingLinePrefix) + "prune=1\r\n";
    if (!manifest.product.IsEmpty())
        text += CString(kSettingLinePrefix) + "product=" + manifest.product + "\r\n";
    if (manifest.hasRings)
        text += CString(kSettingLinePrefix) + "rings=" + manifest.rings + "\r\n";
    if (manifest.hasRollout)
        text += CString(kSettingLinePrefix) + "rollout=" + manifest.rollout + "\r\n";
    if (manifest.required)
        text += CString(kSettingLinePrefix) + "required=1\r\n";
    if (manifest.sequence != 0)
        text +=
            CString(kSettingLinePrefix) + "sequence=" + FormatSequence(manifest.sequence) + "\r\n";
    for (const CString& folder : manifest.folders)
        text += CString(kSettingLinePrefix) + "folder=" + folder + "\r\n";
    for (const auto& entry : manifest.entries) {
        text += "file=" + CString(std::to_string(entry.second.size).c_str()) + " " +
                entry.second.sha256 + " " + entry.second.name + "\r\n";
    }
    return text;
}

CString FormatSignatureFile(const CString& signedText, const CString& signature) {
    // signedText must end with its line end, as FormatManifest leaves it; otherwise the signature
    // would run on from the last line.
    return signedText + kSignaturePrefix + signature + "\r\n";
}

namespace {

// The manifest's lines; with signed, a last line "signature=..." ends them.
bool ParseManifestText(const CString& content, bool isSigned, PackageManifest& manifest,
                       CString& signedText, CString& signature) {
    manifest = PackageManifest();
    int at = 0;
    int line = 0;
    bool signatureFound = false;
    while (at < content.GetLength()) {
        int end = at;
        while (end < content.GetLength() && content[end] != '\n')
            ++end;
        // The line runs up to the line feed or the end of the text, and a CR before that is taken
        // off, so lines ending in LF alone are read as well.
        CString text = content.Mid(at, end - at);
        if (text.GetLength() > 0 && text[text.GetLength() - 1] == '\r')
            text = text.Left(text.GetLength() - 1);
        const int next = end < content.GetLength() ? end + 1 : end;
        if (signatureFound)
            return false; // nothing may follow the signature
        if (line == 0) {
            if (!(text == kFirstLine))
                return false;
        } else if (isSigned && StartsWith(text, kSignaturePrefix)) {
            // Taken byte for byte, line ends included, since a signature holds only for the text
            // as it was written, not for one formatted anew from the manifest.
            signedText = content.Left(at);
            signature = text.Mid(static_cast<int>(std::strlen(kSignaturePrefix)));
            signatureFound = true;
        } else if (line == 1 && StartsWith(text, "verid=")) {
            manifest.versionId = text.Mid(6);
        } else if (line == 2 && StartsWith(text, "files=")) {
            manifest.files = text.Mid(6);
        } else if (line == 3 && StartsWith(text, "dirs=")) {
            manifest.dirs = text.Mid(5);
        } else if (line > 3 && StartsWith(text, "file=")) {
            if (!ParseFileLine(text.Mid(5), manifest))
                return false;
        } else {
            // Blank lines, lines out of order and a signature line in an index all end here. Only
            // unknown settings inside file lines are passed over.
            return false;
        }
        ++line;
        at = next;
    }
    // An index needs its first line, "verid", "files" and "dirs", which makes 4; the signature
    // line makes 5. The count also refuses a signature that comes before those lines are complete.
    return isSigned ? signatureFound && line >= 5 : line >= 4;
}

} // namespace

bool ParseSignatureFile(const CString& content, PackageManifest& manifest, CString& signedText,
                        CString& signature) {
    return ParseManifestText(content, true, manifest, signedText, signature);
}

bool ParseIndexFile(const CString& content, PackageManifest& manifest) {
    // The shared parser wants both, but fills them only for a signed text, so they stay empty
    // here.
    CString signedText;
    CString signature;
    return ParseManifestText(content, false, manifest, signedText, signature);
}
