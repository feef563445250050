#pragma once
// The update check that opens every start, before the main program is launched.

// Applies a pending update from the update folder; never prevents the launch.
void RunUpdateCheck();
