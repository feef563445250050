#pragma once
// The progress box of the automated update: "Automated update", "Wait
// please...", no buttons. It shows itself while it is created, topmost at the
// top left of the screen, and stays unchanged until it is deleted.

#include "framework/Dialog.h"

class CDlgUpdateBox : public CDialog {
public:
    // Creates the window at once, modeless, with no parent and so no owner.
    // Whether a window came about is not examined: the update runs regardless.
    CDlgUpdateBox();
    ~CDlgUpdateBox() override;
    const MessageMap* GetMessageMap() const override;
    BOOL OnInitDialog() override;

protected:
    static const MessageMap messageMap;
};
