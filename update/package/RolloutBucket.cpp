/*
 * Hashes a text made from computer name and package id into a bucket and passes it to Admit; a
 * failed hash gives -1, the value also passed for a package without rollout.
 */
#include "update/package/RolloutBucket.h"

#include "crypto/Sha256.h"
#include "system/SessionInfo.h"
#include "update/package/Admission.h"

int RolloutBucket(const CString& computer, const CString& versionId) {
    const std::string text = BucketText(computer, versionId);
    CSha256 hash;
    hash.Update(text.data(), text.size());
    Sha256Digest digest;
    if (!hash.IsValid() || !hash.Finish(digest))
        return -1;
    return BucketOfDigest(digest.bytes);
}

Admission AdmitThisComputer(const PackageSettings& package, const CString& ring) {
    return Admit(package, ring,
                 package.hasRollout ? RolloutBucket(ComputerName(), package.versionId) : -1);
}
