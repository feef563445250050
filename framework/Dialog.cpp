#include "framework/Dialog.h"

const MessageMap CWnd::messageMap = {&CCmdTarget::messageMap, nullptr, 0};
const MessageMap CDialog::messageMap = {&CWnd::messageMap, nullptr, 0};

const MessageMap* CWnd::GetMessageMap() const {
    return &messageMap;
}

BOOL CWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr)
        return FALSE;
    const BOOL destroyed = ::DestroyWindow(m_hWnd);
    // Only a window of another thread refuses; it is not this object's to keep.
    m_hWnd = nullptr;
    return destroyed;
}

CDialog::~CDialog() {
    if (m_hWnd != nullptr && IsWindow(m_hWnd))
        CWnd::DestroyWindow();
}

const MessageMap* CDialog::GetMessageMap() const {
    return &messageMap;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    // No parent and no main window: the dialog has no owner.
    const HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
    const HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId),
                                           owner, DialogProc, reinterpret_cast<LPARAM>(this));
    return window != nullptr;
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

// An exception cannot unwind through the system's code that called the
// procedure: the message then counts as not handled, and the window lives on.
INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return HandleMessage(window, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

INT_PTR CDialog::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        dialog->m_hWnd = window;
        return dialog->OnInitDialog();
    }
    // Messages before WM_INITDIALOG (the font, for one) find no object yet.
    CDialog* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    if (dialog == nullptr)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        return dialog->OnCmdMsg(LOWORD(wParam)) ? TRUE : FALSE;
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, DWLP_USER, 0);
        dialog->m_hWnd = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}
