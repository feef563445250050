#pragma once
// The update log's lines for a removal: each file removed, kept or left and
// each folder removed, then a line of counts (or why nothing was removed).

#include "framework/CString.h"
#include "update/prune/PruneFiles.h"

// Lines ending in CR LF; empty when no removal ran. errorText gives the
// platform's text for an error code.
CString FormatPruneLines(const PruneOutcome& outcome, CString (*errorText)(unsigned long error));
