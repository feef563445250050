#pragma once
// A PC's rollout bucket for a package, drawn with the system's SHA-256.

#include "framework/CString.h"
#include "settings/PackageSettings.h"
#include "update/package/Admission.h"

// 0 to 99 (see BucketText); -1 when the system offers no SHA-256.
int RolloutBucket(const CString& computer, const CString& versionId);

// Whether the package takes this computer, in ring: its bucket is drawn only
// when the package has a rollout.
Admission AdmitThisComputer(const PackageSettings& package, const CString& ring);
