#include "update/DlgUpdateBox.h"

#include "res/resource.h"

const MessageMap CDlgUpdateBox::messageMap = {&CDialog::messageMap, nullptr, 0};

CDlgUpdateBox::CDlgUpdateBox() {
    Create(IDD_UPDATE_BOX);
}

CDlgUpdateBox::~CDlgUpdateBox() = default;

const MessageMap* CDlgUpdateBox::GetMessageMap() const {
    return &messageMap;
}

BOOL CDlgUpdateBox::OnInitDialog() {
    CDialog::OnInitDialog();
    // Topmost, so that ordinary windows do not hide it while the copy keeps the
    // message queue unserviced; shown here, as the template creates it hidden.
    SetWindowPos(HWND_TOPMOST, 64, 64, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE);
    return TRUE;
}
