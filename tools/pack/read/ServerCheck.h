#pragma once
// What doctor asks a web server that serves an update folder: each file a
// launcher reads there (options.ini, package.sig, package.index, and every
// file of the package) requested as a launcher requests it, and what the
// server gets wrong named in plain words, with what to change on it.

#include "framework/CString.h"
#include "tools/pack/base/Package.h"

#include <vector>

struct ServerFinding {
    enum class Level { Ok, Warning, Error } level = Level::Ok;
    CString detail;
};

// The server at look.source (the package look read from it, through
// look.web); address alone when the settings could not be read.
std::vector<ServerFinding> CheckServer(const CString& address, const PackageAtInstall& look);
