/*
 * Builds the progress box of the update and shows how far the copy has come. While the window is
 * created, the bar and the file name are added to the template's controls and the box grows to
 * hold them. ShowProgress then touches a control only where the view differs from what the members
 * remember as shown.
 */
#include "update/box/DlgUpdateBox.h"

#include "res/resource.h"

namespace {

// The bar's range: fine enough for a smooth bar, far from int's limits.
const int kBarRange = 10000;

// Below the template's icon and text (dialog units): the bar, then the name.
const RECT kBarUnits = {7, 33, 143, 42};
const RECT kFileNameUnits = {7, 46, 143, 54};
// The box grows to hold them.
const RECT kClientUnits = {0, 0, 150, 60};

// Dialog units depend on the dialog's font, so the window must exist before they can be converted.
RECT InPixels(HWND dialog, RECT units) {
    MapDialogRect(dialog, &units);
    return units;
}

} // namespace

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
    // Done while the box is still hidden, so that it first appears at its full size.
    AddProgressControls();
    // Topmost, so that ordinary windows do not hide it; shown here, as the
    // template creates it hidden.
    SetWindowPos(HWND_TOPMOST, 64, 64, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE);
    return TRUE;
}

void CDlgUpdateBox::AddProgressControls() {
    const RECT bar = InPixels(m_hWnd, kBarUnits);
    m_bar.Create(m_hWnd, bar, IDC_UPDATE_PROGRESS);
    m_bar.SetRange32(0, kBarRange);
    m_bar.SetMarquee(true);
    m_marquee = true;

    const RECT name = InPixels(m_hWnd, kFileNameUnits);
    // SS_NOPREFIX shows an ampersand in a name as it is, and SS_PATHELLIPSIS shortens a long path
    // in its middle.
    m_fileName = CreateWindowExA(
        0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, name.left,
        name.top, name.right - name.left, name.bottom - name.top, m_hWnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_UPDATE_FILE)), GetModuleHandleA(nullptr),
        nullptr);
    // A control created by hand starts with the system font, so it is given the dialog's.
    SendMessageA(m_fileName, WM_SETFONT,
                 static_cast<WPARAM>(SendMessageA(m_hWnd, WM_GETFONT, 0, 0)), FALSE);

    // SetWindowPos takes the outer size, so border and caption are added to the client area first.
    RECT frame = InPixels(m_hWnd, kClientUnits);
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
    SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgUpdateBox::ShowProgress(const ProgressView& view) {
    if (m_hWnd == nullptr)
        return;
    if (!view.totalKnown) {
        if (!m_marquee)
            m_bar.SetMarquee(true);
        m_marquee = true;
    } else {
        if (m_marquee)
            m_bar.SetMarquee(false);
        m_marquee = false;
        // Multiplied before dividing, as done / total alone would stay 0 until the end: 3 of 4
        // bytes give 7500. An empty run shows a full bar instead of dividing by zero.
        const int position =
            view.total == 0 ? kBarRange : static_cast<int>(view.done * kBarRange / view.total);
        if (position != m_shownPosition)
            m_bar.SetPos(position);
        m_shownPosition = position;
    }
    if (!(view.fileName == m_shownName)) {
        SetWindowTextA(m_fileName, view.fileName);
        m_shownName = view.fileName;
    }
}
