#pragma once
// Which of the sources "updatepath" names a start updates from: the first
// that answers, in order. A lone folder (or none) is read as it always was,
// answering or not.

#include "framework/CString.h"
#include "settings/InstalledSettings.h"
#include "update/package/Package.h"
#include "update/web/WebPackage.h"

#include <memory>

// The package of the first source that answers: a folder whose package
// options.ini can be read, an address whose server answers the request for
// it with the file within the bound.
struct ChosenSource {
    bool answered = false;
    CString source; // as the record and the log name it
    CString why;    // when none answered
    Package package;
    std::unique_ptr<CWebPackage> web; // when the source is an address
};

// webFolder: the folder whose ~ldr.web reads from a web server use (the
// launcher's own).
ChosenSource ChooseSource(const CString& webFolder, const InstalledSettings& installed);

// Why a package from source is refused before anything else is read: over
// plain http without a publickey. Empty when it is not.
CString PlainHttpRefusal(const CWebPackage& web, const CString& source,
                         const InstalledSettings& installed);
