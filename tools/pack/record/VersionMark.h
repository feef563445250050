#pragma once
// Which version folders of an update folder publish made, so that only those
// are ever removed, whatever the history says: an unsigned one carries the
// mark publish left in it (~ldr.published, naming its id), a signed one is
// proven by its kept signature verifying with the key. Launchers never
// deliver the mark: its name is one of their own.

#include "framework/CString.h"
#include "tools/pack/record/Signing.h"

#include <string>

// The mark's name, directly in a version folder.
extern const char kPublishedMarkName[];

// Leaves the mark for id in folder, hidden. False with the system's error
// (GetLastError) when it cannot be written.
bool WritePublishedMark(const CString& folder, const CString& id);

// Whether path, relative to a version folder, is the mark.
bool IsPublishedMark(const std::string& relative);

// Whether the version folder id of update is one publish made: a folder (no
// link) that holds the mark for id, or whose kept signature names id and
// verifies with key (when one is given).
bool PublishMade(const CString& update, const CString& id, const PublisherKey* key);
