/*
 * Gives a web package a temporary folder and reads its listing. ReadWebListing needs read.web set
 * and the package settings already read. It reports through problem and refused, and leaves both
 * untouched on success.
 */
#include "tools/pack/base/WebRead.h"

#include "system/PathStrings.h"
#include "system/RemovePath.h"
#include "update/package/SignedPackage.h"

#include <windows.h>

#include <string>

CToolFolder::CToolFolder() {
    char temp[MAX_PATH] = "";
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    const CString base = length > 0 && length < MAX_PATH ? CString(temp) : CString(".\\");
    // Process 1234 tries loader-pack-1234-0, then loader-pack-1234-1. CreateDirectoryA fails on an
    // existing folder, so none is taken over. If every try fails, m_path stays empty and the
    // destructor removes nothing.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const CString path = AddTrailingBackslash(base) + "loader-pack-" +
                             std::to_string(GetCurrentProcessId()).c_str() + "-" +
                             std::to_string(attempt).c_str();
        if (CreateDirectoryA(path, nullptr)) {
            m_path = AddTrailingBackslash(path);
            return;
        }
    }
}

CToolFolder::~CToolFolder() {
    if (!m_path.IsEmpty())
        RemovePath(WithoutTrailingBackslash(m_path));
}

void ReadWebListing(WebRead& read, Package& package, const InstalledSettings& installed) {
    CWebPackage& web = *read.web;
    CString why;
    bool refused = false;
    if (!installed.hasPublicKey) {
        if (!web.ReadIndex(package, why, refused)) {
            read.problem = why;
            read.refused = refused;
        }
        return;
    }
    if (!web.ReadSignature(package, why, refused)) {
        // An unreadable signature that isn't a refusal ends here with refused still false; a
        // refused one goes on to the check.
        if (!refused) {
            read.problem = why;
            return;
        }
        package.signatureRead = false; // refused below as on a share
    }
    const PackageCheck check = CheckSignedSettings(package, installed);
    if (!check.accepted) {
        read.problem = check.refusal;
        read.refused = true;
        return;
    }
    if (!web.UseSignedManifest(package, check.manifest, why)) {
        read.problem = why;
        read.refused = true;
    }
}
