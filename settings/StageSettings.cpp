/*
 * Keeps a stage's record in a file inside the stage folder and leaves the form of its text to
 * StageRecord. StartStageRecord has to come before AppendStagedFile, which adds only a file line:
 * without an id line the record reads as holding no file.
 */
#include "settings/StageSettings.h"

#include "settings/SettingsFile.h"
#include "system/PathStrings.h"
#include "system/TextFile.h"

namespace {

constexpr const char kStageRecordName[] = "stage.ini";
// A line is about 100 bytes: room for far more files than any package holds.
constexpr int kStageRecordLimit = 64 * 1024 * 1024;

CString RecordOf(const CString& stageFolder) {
    return JoinPath(stageFolder, kStageRecordName);
}

} // namespace

StageRecord ReadStageRecord(const CString& stageFolder) {
    CString text;
    StageRecord record;
    if (ReadWholeFile(RecordOf(stageFolder), kStageRecordLimit, text))
        record = ParseStageRecord(text);
    // A failed read ends here as well as a text without a usable id. Files listed under no id are
    // dropped with it.
    if (record.versionId.IsEmpty()) {
        record.versionId = kNoValue;
        record.files.clear();
    }
    return record;
}

CString ReadStagedId(const CString& stageFolder) {
    return ReadStageRecord(stageFolder).versionId;
}

bool StartStageRecord(const CString& stageFolder, const CString& versionId) {
    return WriteNewFile(RecordOf(stageFolder), StageRecordStart(versionId));
}

bool AppendStagedFile(const CString& stageFolder, const StagedFileRecord& file) {
    const CString line = StagedFileLine(file);
    return !line.IsEmpty() && AppendToFile(RecordOf(stageFolder), line);
}
