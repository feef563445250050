#pragma once
// A stop signal for requests, given from any thread: a request that waits
// on the server returns Cancelled at once once it is set. One signal may
// serve many requests; it stays set.

#include "system/Handle.h"

class CWebCancel {
public:
    CWebCancel();
    CWebCancel(const CWebCancel&) = delete;
    CWebCancel& operator=(const CWebCancel&) = delete;

    void Cancel() const;
    bool IsCancelled() const;
    // Signalled once Cancel() was called; null if the event could not be made.
    HANDLE Event() const { return m_event.Get(); }

private:
    CHandle m_event;
};
