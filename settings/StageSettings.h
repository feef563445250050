#pragma once
// The record a stage keeps of the package its files were staged from: the
// package's id, in the stage's own settings file.

#include "framework/CString.h"

// The id the stage in stageFolder (with a trailing backslash) was staged
// for; kNoValue when it has none or it cannot be read.
CString ReadStagedId(const CString& stageFolder);
// False when it could not be written.
bool WriteStagedId(const CString& stageFolder, const CString& versionId);
