/*
 * Writes and checks the evidence that a version folder was made by publish. MarkText gives the
 * mark's exact content for both the writing and the comparison, so the two cannot drift apart.
 * PublishMade tries the mark first and turns to the kept signature only when a key is given.
 */
#include "tools/pack/record/VersionMark.h"

#include "system/RemovePath.h"
#include "system/TextFile.h"
#include "tools/pack/record/History.h"

#include <windows.h>

const char kPublishedMarkName[] = "~ldr.published";

namespace {

CString MarkText(const CString& id) {
    return "published " + id + "\r\n";
}

} // namespace

bool WritePublishedMark(const CString& folder, const CString& id) {
    const CString path = folder + "\\" + kPublishedMarkName;
    // False also when only the hiding fails; the mark is then already in the folder.
    return WriteNewFile(path, MarkText(id)) && SetFileAttributesA(path, FILE_ATTRIBUTE_HIDDEN);
}

bool IsPublishedMark(const std::string& relative) {
    const std::string mark = kPublishedMarkName;
    if (relative.size() != mark.size())
        return false;
    for (size_t i = 0; i < mark.size(); ++i) {
        const char ch = relative[i];
        // Only the given name is lowered, so kPublishedMarkName must stay in lower case.
        if ((ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch) != mark[i])
            return false;
    }
    return true;
}

bool PublishMade(const CString& update, const CString& id, const PublisherKey* key) {
    const CString folder = update + id;
    const DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        IsLink(attributes))
        return false;
    CString mark;
    // The whole text must match, so a mark naming 1.2 proves nothing for folder 1.3.
    if (ReadWholeFile(folder + "\\" + kPublishedMarkName, 1024, mark) && mark == MarkText(id))
        return true;
    if (!key)
        return false;
    const ReadSignature kept = ReadSignatureFile(KeptSignaturePath(update, id), key->publicKey);
    // The id is compared too, because a signature that verifies may belong to another version. An
    // empty public key gives NotVerified and so false.
    return kept.state == SignatureState::Verified && kept.manifest.versionId == id;
}
