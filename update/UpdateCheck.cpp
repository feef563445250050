#include "update/UpdateCheck.h"

#include "settings/UpdateSettings.h"
#include "update/UpdateRun.h"

void RunUpdateCheck(const CString& launcherFolder, const CString& installedSettings) {
    // "none" is what a missing package settings file or key reads as.
    const CString packageId = ReadPackageVersionId(installedSettings);
    if (packageId == "none")
        return;
    // Equality only: an older or merely different id updates as a newer one.
    if (packageId == ReadInstalledVersionId(installedSettings))
        return;
    RunAutomatedUpdate(launcherFolder, installedSettings);
    // Recorded after the run whatever it copied, so that a package is applied
    // once; a run cut short before this line is repeated at the next start.
    WriteInstalledVersionId(installedSettings, packageId);
}
