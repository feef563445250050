#include "system/OwnerOnlyFile.h"

#include "system/Handle.h"
#include "system/TextFile.h"

#include <windows.h>

#include <sddl.h>

#include <vector>

namespace {

// The current user's SID as text ("S-1-5-21-..."), from the process token.
bool CurrentUserSid(CString& sid) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const CHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return false;
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return false;
    char* text = nullptr;
    if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return false;
    sid = text;
    LocalFree(text);
    return true;
}

// Runs write with security attributes that let in the current user alone:
// one entry, and none inherited from the folder.
template <typename Write> bool WithOwnerOnlySecurity(Write write) {
    CString sid;
    if (!CurrentUserSid(sid))
        return false;
    // P: protected, so nothing of the folder's entries is inherited.
    const CString descriptor = "D:P(A;;FA;;;" + sid + ")";
    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr))
        return false;
    const bool written = write(&security);
    const DWORD error = GetLastError();
    LocalFree(security.lpSecurityDescriptor);
    SetLastError(error);
    return written;
}

} // namespace

bool WriteNewOwnerOnlyFile(const CString& path, const CString& text) {
    return WithOwnerOnlySecurity(
        [&](SECURITY_ATTRIBUTES* security) { return WriteNewFile(path, text, security); });
}

bool ReplaceOwnerOnlyFile(const CString& path, const CString& text) {
    const CString temp = path + ".new";
    return WithOwnerOnlySecurity([&](SECURITY_ATTRIBUTES* security) {
        // A file that is there already would keep its own rights: one left
        // by a replace cut short goes first, and the new one is made new.
        DeleteFileA(temp);
        if (WriteNewFile(temp, text, security) &&
            MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        DeleteFileA(temp);
        SetLastError(error);
        return false;
    });
}
