#pragma once
// A PC's rollout bucket for a package, drawn with the system's SHA-256.

#include "framework/CString.h"

// 0 to 99 (see BucketText); -1 when the system offers no SHA-256.
int RolloutBucket(const CString& computer, const CString& versionId);
