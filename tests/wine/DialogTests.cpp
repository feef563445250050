// The dialog stand-in of the framework, in this process, with the launcher's
// template linked in.
#include "framework/Dialog.h"
#include "framework/Exceptions.h"
#include "res/resource.h"

#include "tests/wine/TestProcesses.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Creates dialogs from linked templates and drives them with messages sent straight to their
// windows, so no message loop is needed. Each test dialog calls Create in its own constructor;
// OnInitDialog runs inside that call, and later WM_COMMAND messages reach handlers through the
// class's static message map. The tests copy the window handle before deleting the dialog, since
// they ask afterwards whether that window still exists. Without a display every test here is
// skipped.
class Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "windows need a display";
    }
};

class CRecordingDialog : public CDialog {
public:
    // Called from this class's own constructor body, so the virtual call already lands in the
    // OnInitDialog below, and the member initializers have run and cannot overwrite what it
    // records.
    explicit CRecordingDialog(UINT templateId) { created = Create(templateId); }
    BOOL OnInitDialog() override {
        windowDuringInit = m_hWnd;
        visibleDuringInit = IsWindowVisible(m_hWnd);
        return TRUE;
    }
    const MessageMap* GetMessageMap() const override { return &map; }
    void OnApply() { ++applied; }

    BOOL created = FALSE;
    HWND windowDuringInit = nullptr;
    // Starts as TRUE so that the check for a hidden window also fails when OnInitDialog never ran.
    BOOL visibleDuringInit = TRUE;
    int applied = 0;
    static const MessageMap map;
};
const MessageMapEntry kRecordingEntries[] = {
    {1001, static_cast<CommandHandler>(&CRecordingDialog::OnApply)}};
// Links to the base map, then gives the entries and their count; the count must grow with the
// array.
const MessageMap CRecordingDialog::map = {&CDialog::messageMap, kRecordingEntries, 1};

TEST_F(Dialog, CreationCallsTheDerivedOnInitDialogWithTheWindowAndDeletionDestroysIt) {
    auto* dialog = new CRecordingDialog(IDD_UPDATE_BOX);
    ASSERT_TRUE(dialog->created);
    const HWND window = dialog->m_hWnd;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog->windowDuringInit, window);
    EXPECT_FALSE(dialog->visibleDuringInit) << "the template creates it hidden";
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);

    // SendMessageA returns only after the command was handled. 1001 has an entry and raises
    // applied from 0 to 1; 1002 has none and leaves it at 1.
    SendMessageA(window, WM_COMMAND, 1001, 0);
    SendMessageA(window, WM_COMMAND, 1002, 0);
    EXPECT_EQ(dialog->applied, 1) << "commands go through the message map";

    delete static_cast<CDialog*>(dialog);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Dialog, AWindowAlreadyDestroyedOrNeverMadeIsLeftAlone) {
    auto* destroyed = new CRecordingDialog(IDD_UPDATE_BOX);
    const HWND window = destroyed->m_hWnd;
    ASSERT_TRUE(DestroyWindow(window));
    // Destroying the window from outside must also clear the handle, leaving the destructor
    // nothing to destroy.
    EXPECT_EQ(destroyed->m_hWnd, nullptr);
    delete destroyed;

    auto* missing = new CRecordingDialog(4321);
    EXPECT_FALSE(missing->created);
    EXPECT_EQ(missing->m_hWnd, nullptr);
    EXPECT_EQ(missing->windowDuringInit, nullptr);
    delete missing;
}

// Handlers that throw: the exception ends at the dialog procedure, not in the
// system's window code, and the window goes on answering.
class CThrowingDialog : public CDialog {
public:
    // The flag is set in the initializer list because Create already reads it through
    // OnInitDialog.
    explicit CThrowingDialog(bool throwInInit) : m_throwInInit(throwInInit) {
        created = Create(IDD_UPDATE_BOX);
    }
    BOOL OnInitDialog() override {
        if (m_throwInInit)
            throw CMemoryException();
        return TRUE;
    }
    const MessageMap* GetMessageMap() const override { return &map; }
    void OnFail() { throw CInvalidArgException(); }

    BOOL created = FALSE;
    static const MessageMap map;

private:
    bool m_throwInInit;
};
const MessageMapEntry kThrowingEntries[] = {
    {1001, static_cast<CommandHandler>(&CThrowingDialog::OnFail)}};
const MessageMap CThrowingDialog::map = {&CDialog::messageMap, kThrowingEntries, 1};

TEST_F(Dialog, AnExceptionOfAHandlerStaysInsideTheDialogProcedure) {
    for (const bool throwInInit : {true, false}) {
        SCOPED_TRACE(throwInInit ? "OnInitDialog" : "command handler");
        std::unique_ptr<CThrowingDialog> dialog(new CThrowingDialog(throwInInit));
        // Creation must succeed even in the pass where OnInitDialog throws.
        ASSERT_TRUE(dialog->created);
        const HWND window = dialog->m_hWnd;
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(SendMessageA(window, WM_COMMAND, 1001, 0), 0) << "not handled";
        DWORD_PTR answer = 1;
        // A nonzero return means the window still answers after the throw; the value placed in
        // answer is not checked.
        EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);
        dialog.reset();
        EXPECT_FALSE(IsWindow(window));
    }
}

} // namespace
