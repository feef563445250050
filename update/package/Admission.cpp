/*
 * Decides whether a PC takes a package. The digest of BucketText, which the caller computes,
 * becomes a bucket in BucketOfDigest, and Admit weighs that bucket after the rings, stopping at
 * the first reason to refuse. No state is kept, so the same input gives the same answer at every
 * start.
 */
#include "update/package/Admission.h"

#include "settings/SettingValues.h"

std::string BucketText(const CString& computer, const CString& versionId) {
    // The line feed below keeps name and id apart: without it, "PC1" with id "2" and "PC" with id
    // "12" would give the same text.
    std::string text = computer.GetString();
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return text + "\n" + versionId.GetString();
}

int BucketOfDigest(const unsigned char* digest) {
    // The bytes 0x12 and 0x34 make 4660, which gives bucket 60.
    return ((static_cast<int>(digest[0]) << 8) | static_cast<int>(digest[1])) % kBucketCount;
}

Admission Admit(const PackageSettings& package, const CString& ring, int bucket) {
    Admission admission;
    admission.bucket = bucket;
    if (package.hasRings && SplitRings(package.rings).GetSize() > 0 &&
        !RingsName(package.rings, ring)) {
        admission.admitted = false;
        admission.reason =
            ring.IsEmpty()
                ? "this PC names no ring, the package is for the rings " + package.rings
                : "the ring " + ring + " is not among the package's rings " + package.rings;
        return admission;
    }
    if (!package.hasRollout)
        return admission;
    int percent = 0;
    if (!ParseRolloutPercent(package.rollout, percent)) {
        admission.admitted = false;
        admission.reason =
            "the package's rollout \"" + package.rollout + "\" is not an integer from 0 to 100";
        return admission;
    }
    // A full rollout admits before the bucket is looked at, so a PC whose bucket could not be
    // drawn still passes.
    if (percent >= kBucketCount)
        return admission;
    // Must come before the comparison below, where -1 would count as under every percentage.
    if (bucket < 0) {
        admission.admitted = false;
        admission.reason = "the PC's bucket could not be drawn, so a rollout below 100 waits";
        return admission;
    }
    // A rollout of 25 admits bucket 24 and refuses 25; a rollout of 0 admits none.
    if (bucket >= percent) {
        admission.admitted = false;
        admission.reason = "the bucket " + CString(std::to_string(bucket).c_str()) +
                           " is not below the rollout of " + package.rollout;
    }
    return admission;
}
