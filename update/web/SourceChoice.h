#pragma once
// The package of the first update source that answers, for a run or a look
// ahead: a folder whose package options.ini can be read, an address whose
// server answers the request for it within the bound. A lone folder (or
// none) is read as it always was, answering or not.

#include "framework/CString.h"
#include "settings/InstalledSettings.h"
#include "update/package/Package.h"
#include "update/web/WebPackage.h"

#include <memory>

struct ChosenSource {
    bool answered = false;
    CString source; // as the record and the log name it
    CString why;    // when none answered
    Package package;
    std::unique_ptr<CWebPackage> web; // set when the source is an address
};

ChosenSource ChooseSource(const CString& launcherFolder, const InstalledSettings& installed);
