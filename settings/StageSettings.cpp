#include "settings/StageSettings.h"

#include "settings/Profile.h"
#include "settings/SettingsFile.h"
#include "system/PathStrings.h"

namespace {

constexpr const char kStageRecordName[] = "stage.ini";

} // namespace

CString ReadStagedId(const CString& stageFolder) {
    return ReadProfileValue(JoinPath(stageFolder, kStageRecordName), "verid", kNoValue,
                            kVersionIdLimit + 1);
}

bool WriteStagedId(const CString& stageFolder, const CString& versionId) {
    return WriteProfileValue(JoinPath(stageFolder, kStageRecordName), "verid", versionId);
}
