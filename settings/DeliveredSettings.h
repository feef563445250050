#pragma once
// The delivered record's file, "~ldr.delivered" in the install folder,
// hidden like the stage (see settings/DeliveredRecord for its text).

#include "framework/CString.h"
#include "settings/DeliveredRecord.h"

extern const char kDeliveredRecordName[];

enum class DeliveredRead {
    Read,
    Missing,  // no record: no package with prune was applied here yet
    Unusable, // a record that cannot be read or is not whole and well formed
};

// The record in installFolder (with a trailing backslash), read once.
DeliveredRead ReadDeliveredRecord(const CString& installFolder, DeliveredRecord& record);

// Replaces the record in one step (never half a record) and hides it. False
// when it could not be written (or the record cannot be recorded).
bool WriteDeliveredRecord(const CString& installFolder, const DeliveredRecord& record);

// Removes the record; true when none is left.
bool RemoveDeliveredRecord(const CString& installFolder);
