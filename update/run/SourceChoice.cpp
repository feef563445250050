/*
 * Picks the source of an update by trying the configured ones in order and stopping at the first
 * whose settings can be read. The result carries the package and, for an address, the connection
 * object that the caller needs for its later reads.
 */
#include "update/run/SourceChoice.h"

#include "settings/SettingsFile.h"

#include <vector>

ChosenSource ChooseSource(const CString& webFolder, const InstalledSettings& installed) {
    ChosenSource chosen;
    const std::vector<UpdateSource>& sources = installed.sources;
    // A lone folder counts as answered even if its settings were not found, so the caller must
    // still check the package. With several sources, or a single address, answered is true only
    // after a successful read.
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
            // Reasons gather in order, parted by "; ", and are of use only if no later source
            // answers.
            chosen.why += (chosen.why.IsEmpty() ? "" : "; ") + source.location + kSettingsFileName +
                          " cannot be read";
            continue;
        }
        // The timeout is set in seconds and passed on times 1000, so 5 becomes 5000. A source that
        // fails drops its object at the end of this pass.
        std::unique_ptr<CWebPackage> web(
            new CWebPackage(webFolder, source.location, installed.webTimeoutSeconds * 1000));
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

CString PlainHttpRefusal(const CWebPackage& web, const CString& source,
                         const InstalledSettings& installed) {
    // Over plain http anyone on the way may change what arrives: only a
    // signature makes such a package trustworthy.
    if (web.Secure() || installed.hasPublicKey)
        return CString();
    return "the package comes over plain http from " + source +
           " and the install has no publickey to check it with (use https, or sign the package)";
}
