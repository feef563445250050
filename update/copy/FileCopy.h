#pragma once
// The copy engine's file copy: named files of one folder onto a target, each
// step decided here and carried out by the walk's actions.

#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "system/FileState.h"
#include "update/copy/CopyWalk.h"

#include <vector>

// Copies each named file from sourceFolder into target, replacing what stands
// there (read-only files included). With exactly one name, target itself is
// tried first as the destination. True when every copy that counts succeeded.
// A failed copy leaves its destination as it was. listed (when set and as
// long as names) holds each file's size and last write time as the search
// that named it showed them.
bool CopyListedFiles(const CString& sourceFolder, const CStringArray& names, const CString& target,
                     CopyWalk& walk, const std::vector<FileState>* listed = nullptr);
