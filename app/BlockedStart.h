#pragma once
// The message of a start that a required update blocked: the user chooses
// between another try at once and no start at all.

#include "update/run/StartDecision.h"

// Shows the message in the update box's caption; true when the user chose
// Retry, false for Cancel (or when no message could be shown).
bool AskToRetryBlockedStart(BlockedAdvice advice, const CString& reason);
