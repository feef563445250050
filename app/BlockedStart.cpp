#include "app/BlockedStart.h"

#include <windows.h>

bool AskToRetryBlockedStart(BlockedAdvice advice, const CString& reason) {
    // No window of the launcher's is left to own it: the message comes to
    // the front by itself, as the progress box did.
    return MessageBoxA(nullptr, BlockedStartMessage(advice, reason), "Automated update",
                       MB_RETRYCANCEL | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST) == IDRETRY;
}
