#pragma once
// The request path of a package file named in the ANSI code page, as lists
// and the file system name it: its text in UTF-8, as URLs carry it, then
// joined below the update folder's address segment by segment.

#include "framework/CString.h"
#include "web/WebAddress.h"

#include <string>

// False, with a reason, when the name is not valid text in the code page or
// JoinWebPath refuses it.
bool PackageWebPath(const WebAddress& address, const CString& ansiPath, std::string& path,
                    std::string& reason);
