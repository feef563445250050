#pragma once
// The record a stage keeps in its own settings file, inside the stage: the
// id of the package its files were staged from, and each staged file's size
// and SHA-256 as it was staged (see settings/StageRecord).

#include "framework/CString.h"
#include "settings/StageRecord.h"

// The id the stage in stageFolder (with a trailing backslash) was staged
// for; kNoValue when it has none or it cannot be read.
CString ReadStagedId(const CString& stageFolder);

// The whole record, read once; its id is kNoValue when it has none or it
// cannot be read, and then it holds no file.
StageRecord ReadStageRecord(const CString& stageFolder);

// A new record for versionId, holding no file: the stage holds no record
// then (it was emptied). False when it could not be written.
bool StartStageRecord(const CString& stageFolder, const CString& versionId);

// Adds file to the record. False when it could not be written: the file is
// then not taken from the stage.
bool AppendStagedFile(const CString& stageFolder, const StagedFileRecord& file);
