/*
 * Tries the configured update sources in order and returns the first that yields a package,
 * together with the web object when it came from a server. Failures add up in one text, which
 * stays filled even when a later source answers. A lone folder skips the trial and counts as
 * answered even when its settings are not found.
 */
#include "update/web/SourceChoice.h"

#include "settings/SettingsFile.h"

#include <utility>
#include <vector>

ChosenSource ChooseSource(const CString& launcherFolder, const InstalledSettings& installed) {
    ChosenSource chosen;
    const std::vector<UpdateSource>& sources = installed.sources;
    if (sources.size() <= 1 && (sources.empty() || !sources[0].web)) {
        chosen.package = ReadPackage(installed.updatePath);
        chosen.answered = true;
        chosen.source = sources.empty() ? CString() : sources[0].location;
        return chosen;
    }
    for (const UpdateSource& source : sources) {
        if (!source.web) {
            Package package = ReadPackage(source.location);
            if (package.settings.found) {
                chosen.answered = true;
                chosen.source = source.location;
                chosen.package = package;
                return chosen;
            }
            chosen.why += (chosen.why.IsEmpty() ? "" : "; ") + source.location + kSettingsFileName +
                          " cannot be read";
            continue;
        }
        // On the heap because the package cannot be copied or moved, while ownership must pass to
        // the result.
        std::unique_ptr<CWebPackage> web(
            new CWebPackage(launcherFolder, source.location, installed.webTimeoutSeconds * 1000));
        CString why;
        Package package;
        if (web->ReadSettings(package, why)) {
            chosen.answered = true;
            chosen.source = source.location;
            chosen.package = package;
            chosen.web = std::move(web);
            return chosen;
        }
        chosen.why += (chosen.why.IsEmpty() ? "" : "; ") + source.location + ": " + why;
    }
    return chosen;
}
