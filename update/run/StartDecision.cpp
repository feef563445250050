#include "update/run/StartDecision.h"

StartDecision DecideStart(StatusOutcome outcome, bool required, bool trusted, bool notAsPublished) {
    StartDecision decision;
    if (!required || !trusted)
        return decision;
    switch (outcome) {
    case StatusOutcome::Pending:
        decision.advice =
            notAsPublished ? BlockedAdvice::AskAdministrator : BlockedAdvice::CloseOtherCopies;
        break;
    // Neither comes right by starting again: the package's files are not as
    // published, or this user can never write the install.
    case StatusOutcome::Refused:
    case StatusOutcome::NotWritable:
        decision.advice = BlockedAdvice::AskAdministrator;
        break;
    case StatusOutcome::Current:
    case StatusOutcome::Updated:
    case StatusOutcome::Unreachable:
    case StatusOutcome::Waiting:
    case StatusOutcome::Blocked:
        return decision;
    }
    decision.start = false;
    return decision;
}

CString BlockedStartMessage(BlockedAdvice advice, const CString& reason) {
    CString text = "The update of the program could not be completed, and the program cannot "
                   "start without it.\r\n\r\n";
    // A reason is one line; a line break inside would read as advice.
    CString line = reason.IsEmpty() ? CString("No reason was given.") : reason;
    line.Replace("\r", " ");
    line.Replace("\n", " ");
    text += line + "\r\n\r\n";
    text += advice == BlockedAdvice::CloseOtherCopies
                ? "Close other copies of the program and start it again: choose Retry."
                : "Ask your administrator.";
    return text;
}
