#pragma once
// The copy engine's temporary files beside each destination: removing one,
// the leftovers of stopped runs and the launchers moved aside, and whether a
// file can be made in a folder under the engine's name.

#include "framework/CString.h"

// Removes a temporary file (or a staged one that is not taken), including one
// left behind by a run that was stopped midway. Only temporary names are ever deleted; one that
// another launcher is still writing, or a moved-aside launcher still running, is in use and stays.
// False, with the system's reason as the last error, when it stays.
bool RemoveTempCopy(const CString& temp);

// Removes what stopped runs and replaced launchers left in folder: files
// under the engine's temporary names. One still in use stays; true when a
// launcher moved aside is among those that stayed.
bool RemoveLeftovers(const CString& folder);

// Removes the launchers moved aside in folder (but this launcher's own) that
// stayed, waiting out a brief lock on each as a copy does: an old launcher's
// process may hold its file for a moment as it ends, and one that still runs
// (its program still open) keeps it. Called once the program has started,
// so that neither delays it.
void RemoveHeldAsideLaunchers(const CString& folder);

// Whether this user can create a file in folder: one is made under this
// launcher's temporary name and goes again at once. error gets the system's
// reason when not.
bool CanCreateFileIn(const CString& folder, unsigned long& error);
