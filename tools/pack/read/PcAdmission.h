#pragma once
// Whether a package admits one PC, named by its computer and ring, as the
// launcher on that PC would decide it (update/package/Admission.h), with the
// PC's bucket always drawn so that a publisher sees where it stands.

#include "framework/CString.h"
#include "settings/PackageSettings.h"
#include "update/package/Admission.h"

struct PcAdmission {
    CString computer;
    CString ring;        // empty: the PC names none
    bool known = false;  // the package was read with an id: there is something to admit to
    Admission admission; // its bucket is -1 when unknown, or the system offers no SHA-256
};

PcAdmission AdmitPc(const PackageSettings& package, const CString& computer, const CString& ring);

// What the package's keys ask: "rings pilot;it, rollout 50", or "every PC"
// without either.
CString DescribeTarget(const PackageSettings& package);

// One line: "PC-7, ring pilot, bucket 37: admitted (rings pilot, rollout 50)"
// or "PC-7, no ring, bucket 73: waiting: the bucket 73 is not below the
// rollout of 50".
CString DescribeAdmission(const PcAdmission& pc, const PackageSettings& package);
