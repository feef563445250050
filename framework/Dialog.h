#pragma once
// A window object and the modeless dialog built on it. The dialog keeps its
// object in the window (handed over as the creation parameter), so that
// WM_INITDIALOG reaches the virtual OnInitDialog of the most derived class.
// No exception of a handler passes back through the system's window code.

#include "framework/CmdTarget.h"

#include <windows.h>

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override = default;
    const MessageMap* GetMessageMap() const override;

    BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    virtual BOOL DestroyWindow();

    // Null when no window exists: never created, or already destroyed.
    HWND m_hWnd = nullptr;

protected:
    static const MessageMap messageMap;
};

class CDialog : public CWnd {
public:
    // A modeless window is made by Create.
    CDialog() = default;
    // Destroys a window that still exists.
    ~CDialog() override;
    const MessageMap* GetMessageMap() const override;

    // Creates the dialog modeless from the template resource of the executable.
    // OnInitDialog runs before this returns. FALSE when no window came about
    // (for instance without a display).
    BOOL Create(UINT templateId, CWnd* parent = nullptr);

    virtual BOOL OnInitDialog();

protected:
    static const MessageMap messageMap;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
