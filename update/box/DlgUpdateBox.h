#pragma once
// The progress box of the automated update: "Automated update", "Wait
// please...", no buttons. It shows itself while it is created, topmost at the
// top left of the screen, with a progress bar and the name of the file being
// copied below its text, and goes when it is deleted.

#include "framework/Dialog.h"
#include "framework/ProgressCtrl.h"
#include "update/run/RunProgress.h"

class CDlgUpdateBox : public CDialog {
public:
    // Creates the window at once, modeless, with no parent and so no owner.
    // Whether a window came about is not examined: the update runs regardless.
    CDlgUpdateBox();
    ~CDlgUpdateBox() override;
    const MessageMap* GetMessageMap() const override;
    BOOL OnInitDialog() override;

    // The bar by bytes copied out of the run's total (moving to and fro while
    // the total is not known yet) and the name of the file being copied.
    void ShowProgress(const ProgressView& view);

protected:
    static const MessageMap messageMap;

private:
    void AddProgressControls();

    CProgressCtrl m_bar;
    HWND m_fileName = nullptr;
    bool m_marquee = false;
    int m_shownPosition = -1;
    CString m_shownName;
};
