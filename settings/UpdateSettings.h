#pragma once
// The two "options.ini" files, section "update": the installed one beside the
// launcher ("updatepath", "verid") and the package one in the update folder
// ("verid", "files", "dirs"; never written). Every call reads the file anew.

#include "framework/CString.h"

// "updatepath", ending in a backslash when not empty; empty when missing.
CString ReadUpdatePath();
// Installed "verid", or "none".
CString ReadInstalledVersionId();
// Package "verid", or "none".
CString ReadPackageVersionId();
// Package "files", or "none".
CString ReadPackageFileList();
// Package "dirs", or "none".
CString ReadPackageFolderList();
// Records the installed "verid"; the outcome is not examined.
void WriteInstalledVersionId(const CString& versionId);
