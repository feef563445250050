#pragma once
// Who takes a package: its "rings" against the PC's "ring", then its
// "rollout" against the PC's bucket. A bucket is drawn from the PC's name and
// the package's id, so the same PCs stay in as a rollout grows, and each
// release draws another share of the fleet.

#include "framework/CString.h"
#include "settings/PackageSettings.h"

#include <string>

// The number of buckets; a rollout of N admits buckets 0 to N - 1.
constexpr int kBucketCount = 100;

struct Admission {
    bool admitted = true;
    int bucket = -1; // 0 to 99; -1 when it could not be drawn
    CString reason;  // one line on why not; empty when admitted
};

// The text whose SHA-256 draws a PC's bucket: the computer name with its ASCII
// letters upper-cased, a line feed, and the package's id.
std::string BucketText(const CString& computer, const CString& versionId);
// A bucket from that digest: its first two bytes, big-endian, modulo 100.
int BucketOfDigest(const unsigned char* digest);

// Whether a PC of ring (empty: none) and bucket takes the package. Without
// "rings", or with one that names none, every PC passes the rings; without
// "rollout" the rollout is 100; a rollout that is not an integer from 0 to
// 100 admits no PC.
Admission Admit(const PackageSettings& package, const CString& ring, int bucket);
