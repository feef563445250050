/*
 * Decides whether a package admits one PC and puts the answer into words. AdmitPc fills a
 * PcAdmission from the package's settings, and DescribeAdmission turns that into a line, asking
 * DescribeTarget for the package's side when the PC is admitted. The result keeps no copy of the
 * settings, so both calls need the same ones.
 */
#include "tools/pack/read/PcAdmission.h"

#include "settings/SettingsFile.h"
#include "update/package/RolloutBucket.h"

#include <string>

PcAdmission AdmitPc(const PackageSettings& package, const CString& computer, const CString& ring) {
    PcAdmission pc;
    pc.computer = computer;
    pc.ring = ring;
    // The id is one of the two inputs of the bucket, so without it nothing is drawn and only the
    // reason is filled in.
    pc.known = package.found && package.versionId != kNoValue;
    if (!pc.known) {
        pc.admission.admitted = false;
        pc.admission.reason = "no package id was read";
        return pc;
    }
    // Drawn with or without a rollout: the launcher draws it only when it
    // needs it, and the decision is the same either way.
    pc.admission = Admit(package, ring, RolloutBucket(computer, package.versionId));
    return pc;
}

CString DescribeTarget(const PackageSettings& package) {
    CString target;
    if (package.hasRings)
        target = "rings " + (package.rings.IsEmpty() ? CString("(none named)") : package.rings);
    if (package.hasRollout)
        target += (target.IsEmpty() ? "" : ", ") + CString("rollout ") + package.rollout;
    return target.IsEmpty() ? CString("every PC") : target;
}

CString DescribeAdmission(const PcAdmission& pc, const PackageSettings& package) {
    // Only a negative bucket reads as unknown; 0 is a real bucket and is printed as a number.
    const int bucket = pc.admission.bucket;
    const CString who = pc.computer + ", " + (pc.ring.IsEmpty() ? "no ring" : "ring " + pc.ring) +
                        ", bucket " +
                        (bucket < 0 ? CString("unknown") : CString(std::to_string(bucket).c_str()));
    if (!pc.known)
        return who + ": " + pc.admission.reason;
    if (pc.admission.admitted)
        return who + ": admitted (" + DescribeTarget(package) + ")";
    return who + ": waiting: " + pc.admission.reason;
}
