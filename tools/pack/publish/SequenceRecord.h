#pragma once
// The key holder's record of the highest sequence signed with a key: a small
// file beside the key file (KEYFILE.sequence), for its owner alone. It lies
// off the share, so nothing written there lowers or raises it, and it
// survives a share that is lost or rebuilt.

#include "framework/CString.h"

// The record of the key in keyFile.
CString SequenceRecordPath(const CString& keyFile);

// The sequence recorded for keyFile; 0 when there is no record (keys made
// before it). False with what to do in error when the record is there but
// holds no sequence, or cannot be read.
bool ReadSequenceRecord(const CString& keyFile, unsigned long long& sequence, CString& error);

// Records sequence for keyFile, in one step, for the owner alone. False with
// the system's reason in error.
bool WriteSequenceRecord(const CString& keyFile, unsigned long long sequence, CString& error);

// The record of a new key: 0, unless one is there already (left by an
// earlier key of that name), which stays as it is: a higher sequence never
// harms. False with the system's reason in error.
bool StartSequenceRecord(const CString& keyFile, CString& error);
