#pragma once
// A progress bar drawn by the launcher itself, so that no control library has
// to be loaded: a sunken frame filled from the left by position out of range,
// or a block that moves to and fro while the range is not known (marquee). It
// answers the common progress bar's messages PBM_SETRANGE32, PBM_GETRANGE,
// PBM_SETPOS, PBM_GETPOS and PBM_SETMARQUEE, so other programs can read it.

#include <windows.h>

class CProgressCtrl {
public:
    CProgressCtrl() = default;
    CProgressCtrl(const CProgressCtrl&) = delete;
    CProgressCtrl& operator=(const CProgressCtrl&) = delete;

    // Makes the bar as a child of parent at rect (client pixels).
    bool Create(HWND parent, const RECT& rect, int id);
    HWND m_hWnd = nullptr;

    void SetRange32(int low, int high);
    void SetPos(int position);
    // Moves the block to and fro (on) or shows the position again (off).
    void SetMarquee(bool on);
};
