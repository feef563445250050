/*
 * Wraps a manual-reset event, so one Cancel() releases all waiters and later IsCancelled() calls
 * see it.
 */
#include "web/WebCancel.h"

CWebCancel::CWebCancel() : m_event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

void CWebCancel::Cancel() const {
    if (m_event.IsValid())
        SetEvent(m_event.Get());
}

bool CWebCancel::IsCancelled() const {
    return m_event.IsValid() && WaitForSingleObject(m_event.Get(), 0) == WAIT_OBJECT_0;
}
