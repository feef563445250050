#include "settings/SettingsFile.h"

#include "settings/Profile.h"

const char kSettingsFileName[] = "options.ini";
const char kSettingsSection[] = "update";
const char kNoValue[] = "none";

RawSetting ReadRawSetting(const CString& file, const char* key) {
    RawSetting setting;
    setting.present = HasProfileKey(file, key);
    if (setting.present)
        setting.value = ReadProfileValue(file, key, "", kRawValueCapacity);
    return setting;
}
