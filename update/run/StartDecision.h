#pragma once
// Whether the program may start once the update check is over, and what the
// user is told when it may not: a package marked required keeps the old
// program from starting while its run does not complete.

#include "framework/CString.h"
#include "update/status/StatusRecord.h"

// What the user can do about a blocked start.
enum class BlockedAdvice {
    None,             // the program starts
    CloseOtherCopies, // files were held: another copy of the program, most likely
    AskAdministrator, // nothing this user can do fixes it
};

struct StartDecision {
    bool start = true;
    BlockedAdvice advice = BlockedAdvice::None;
};

// outcome: how the check went. required: the package's "required" as the
// check read it. trusted: that reading can be believed: the signed settings
// verified with the installed key, or, without a key, options.ini was read.
// notAsPublished: a file of the run was not as signed or indexed, which no
// new try of this user's mends. Only a run that was tried and did not land
// blocks: a package that could not be read, does not admit this PC, or
// failed its signature never does.
StartDecision DecideStart(StatusOutcome outcome, bool required, bool trusted, bool notAsPublished);

// The message of a blocked start: a line that the update could not be
// completed, the reason in a line, and what to do.
CString BlockedStartMessage(BlockedAdvice advice, const CString& reason);
