/*
 * Makes folders whose access list names only the process's user, SYSTEM and Administrators, checks
 * open folders against the same three, and resets the access of a file moved elsewhere.
 * OwnerOnlySids collects the SIDs for both the making and the check, so the two cannot drift
 * apart. The reset needs no SIDs: it finds the file's path from its handle, so the move must be
 * done before it is called.
 */
#include "system/OwnerOnlyFolder.h"

#include "system/Handle.h"
#include "system/LoadedApis.h"

#include <aclapi.h>

#include <vector>

namespace {

// The SIDs a folder for this user alone names: the user, SYSTEM and the
// Administrators group.
class OwnerOnlySids {
public:
    // Each early return leaves m_valid false. Callers must ask IsValid before User or IsOne, since
    // m_user may still be empty.
    OwnerOnlySids() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        const CHandle owned(token);
        DWORD size = 0;
        // Meant to fail: without a buffer it only reports the size needed.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        if (size == 0)
            return;
        m_user.resize(size);
        DWORD systemSize = SECURITY_MAX_SID_SIZE;
        DWORD administratorsSize = SECURITY_MAX_SID_SIZE;
        m_valid = GetTokenInformation(token, TokenUser, m_user.data(), size, &size) &&
                  CreateWellKnownSid(WinLocalSystemSid, nullptr, m_system, &systemSize) &&
                  CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, m_administrators,
                                     &administratorsSize);
    }

    bool IsValid() const { return m_valid; }
    PSID User() const { return reinterpret_cast<const TOKEN_USER*>(m_user.data())->User.Sid; }
    PSID System() const { return const_cast<unsigned char*>(m_system); }
    PSID Administrators() const { return const_cast<unsigned char*>(m_administrators); }
    bool IsOne(PSID sid) const {
        return EqualSid(sid, User()) || EqualSid(sid, System()) || EqualSid(sid, Administrators());
    }

private:
    // Holds a TOKEN_USER followed by the SID it points to, so the pointer is good only while this
    // buffer stays where it is.
    std::vector<unsigned char> m_user;
    unsigned char m_system[SECURITY_MAX_SID_SIZE] = {};
    unsigned char m_administrators[SECURITY_MAX_SID_SIZE] = {};
    bool m_valid = false;
};

} // namespace

bool CreateOwnerOnlyFolder(const CString& path) {
    const OwnerOnlySids sids;
    if (!sids.IsValid())
        return false;
    const PSID entries[] = {sids.User(), sids.System(), sids.Administrators()};
    DWORD size = sizeof(ACL);
    // SidStart in the entry structure is already the first four bytes of the SID, so they are
    // taken off once. With a user SID of 28 bytes the entries take 8 + 28, 8 + 12 and 8 + 16
    // bytes; with the 8 of the ACL header that makes 88.
    for (const PSID sid : entries)
        size += static_cast<DWORD>(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(sid);
    // Eight-byte elements align the ACL; the + 1 covers a size that does not divide evenly.
    std::vector<unsigned long long> aclBuffer(size / sizeof(unsigned long long) + 1);
    PACL acl = reinterpret_cast<PACL>(aclBuffer.data());
    if (!InitializeAcl(acl, size, ACL_REVISION))
        return false;
    // The two inherit flags pass the entry on to files and to subfolders.
    for (const PSID sid : entries)
        if (!AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                   FILE_ALL_ACCESS, sid))
            return false;
    SECURITY_DESCRIPTOR descriptor;
    // The descriptor only points to the SIDs and the list, so sids and aclBuffer must outlive
    // CreateDirectoryA. The owner is set outright because an administrator's new objects may
    // otherwise belong to the group.
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor, sids.User(), FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return false;
    SECURITY_ATTRIBUTES security = {sizeof(security), &descriptor, FALSE};
    return CreateDirectoryA(path, &security) != FALSE;
}

bool IsOwnerOnlyFolder(HANDLE folder) {
    const OwnerOnlySids sids;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!sids.IsValid() ||
        GetSecurityInfo(folder, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // No access list at all grants everybody everything.
    bool ownerOnly = owner != nullptr && sids.IsOne(owner) && dacl != nullptr;
    bool userListed = false;
    // Stops at the first entry that does not belong. An empty list passes the loop but leaves
    // userListed false, so the folder is refused.
    for (DWORD i = 0; ownerOnly && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) {
            ownerOnly = false;
            break;
        }
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // The type is tested before the cast below, which is right only for the layout of a plain
        // allow entry. Deny entries are refused too.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERITED_ACE)) {
            ownerOnly = false;
            break;
        }
        const PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        ownerOnly = sids.IsOne(sid);
        userListed = userListed || EqualSid(sid, sids.User());
    }
    // owner, dacl and every ace point into this block, so it is freed only after their last use.
    LocalFree(descriptor);
    return ownerOnly && userListed;
}

bool TakeAccessOfNewFolder(HANDLE file) {
    // Named by the handle: the very file, at its new place.
    const FinalPathFunction finalPath = GetFinalPathNameByHandleEntry();
    // Room for 32767 characters and the null, so no second call for a larger buffer is needed.
    std::vector<wchar_t> path(32768);
    if (finalPath == nullptr ||
        finalPath(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED) == 0)
        return false;
    // An empty list of its own, unprotected: the new folder's inheritable
    // entries are all it keeps.
    ACL empty;
    // The bare header is a list with no entries, which by itself grants nothing, unlike a null
    // list, which grants everything.
    if (!InitializeAcl(&empty, sizeof(empty), ACL_REVISION))
        return false;
    const DWORD error =
        SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &empty, nullptr);
    // The call returns its error instead of setting it, so it is stored for callers that read
    // GetLastError.
    SetLastError(error);
    return error == ERROR_SUCCESS;
}
