// The progress box: its dialog template as compiled into loader.exe, the
// dialog stand-in that creates it, and the box on screen during a real update
// as another program sees it.
#include "tests/wine/UpdateFixture.h"

#include "framework/Dialog.h"
#include "framework/Exceptions.h"
#include "res/resource.h"
#include "update/box/DlgUpdateBox.h"

#include <cstdio>
#include <memory>
#include <set>

namespace {

bool HaveDisplay() {
    char display[256];
    const DWORD n = GetEnvironmentVariableA("DISPLAY", display, sizeof(display));
    return n > 0 && n < sizeof(display);
}

// Reads the pieces of an extended dialog template in order.
class TemplateReader {
public:
    TemplateReader(const void* data, DWORD size)
        : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}

    unsigned Word() { return Take(2); }
    unsigned Dword() { return Take(4); }
    unsigned Byte() { return Take(1); }
    int Short() { return static_cast<short>(Take(2)); }
    // A name or ordinal: "#n" for an ordinal, the text otherwise.
    std::string NameOrOrdinal() {
        if (m_offset + 2 <= m_size && Peek() == 0xFFFF) {
            Word();
            return "#" + std::to_string(Word());
        }
        std::string text;
        while (unsigned ch = Word())
            text += static_cast<char>(ch);
        return text;
    }
    void AlignDword() { m_offset = (m_offset + 3) & ~3u; }
    bool Overrun() const { return m_overrun; }

private:
    unsigned Peek() const {
        return static_cast<unsigned>(m_data[m_offset] | (m_data[m_offset + 1] << 8));
    }
    unsigned Take(unsigned bytes) {
        if (m_offset + bytes > m_size) {
            m_overrun = true;
            return 0;
        }
        unsigned value = 0;
        for (unsigned i = 0; i < bytes; ++i)
            value |= static_cast<unsigned>(m_data[m_offset + i]) << (8 * i);
        m_offset += bytes;
        return value;
    }

    const unsigned char* m_data;
    DWORD m_size;
    DWORD m_offset = 0;
    bool m_overrun = false;
};

class LoaderResources : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadLibraryExA((BuildFolder() + "loader.exe").c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        if (module != nullptr)
            FreeLibrary(module);
    }
    bool Load(LPCSTR type, LPCSTR name, const void*& data, DWORD& size) const {
        HRSRC found = FindResourceA(module, name, type);
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        data = loaded ? LockResource(loaded) : nullptr;
        size = found ? SizeofResource(module, found) : 0;
        return data != nullptr;
    }
    HMODULE module = nullptr;
};

TEST_F(LoaderResources, DialogTemplate129IsTheUpdateBox) {
    const void* data;
    DWORD size;
    ASSERT_TRUE(Load(RT_DIALOG, MAKEINTRESOURCEA(129), data, size));
    TemplateReader dialog(data, size);
    EXPECT_EQ(dialog.Word(), 1u) << "not an extended template";
    EXPECT_EQ(dialog.Word(), 0xFFFFu);
    EXPECT_EQ(dialog.Dword(), 0u) << "help id";
    EXPECT_EQ(dialog.Dword(), 0x00000080u) << "extended style";
    EXPECT_EQ(dialog.Dword(), 0x80C000C0u) << "style";
    EXPECT_EQ(dialog.Word(), 2u) << "controls";
    EXPECT_EQ(dialog.Short(), 0);
    EXPECT_EQ(dialog.Short(), 0);
    EXPECT_EQ(dialog.Short(), 93);
    EXPECT_EQ(dialog.Short(), 33);
    EXPECT_EQ(dialog.NameOrOrdinal(), "") << "menu";
    EXPECT_EQ(dialog.NameOrOrdinal(), "") << "window class";
    EXPECT_EQ(dialog.NameOrOrdinal(), "Automated update");
    EXPECT_EQ(dialog.Word(), 8u) << "point size";
    EXPECT_EQ(dialog.Word(), 0u) << "weight";
    EXPECT_EQ(dialog.Byte(), 0u) << "italic";
    EXPECT_EQ(dialog.Byte(), 1u) << "character set";
    EXPECT_EQ(dialog.NameOrOrdinal(), "MS Sans Serif");

    const struct {
        unsigned style;
        int x, y, cx, cy;
        std::string text;
    } controls[] = {
        {0x50000003, 7, 7, 20, 20, "#255"},
        {0x50020000, 36, 13, 44, 8, "Wait please..."},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.text);
        dialog.AlignDword();
        EXPECT_EQ(dialog.Dword(), 0u) << "help id";
        EXPECT_EQ(dialog.Dword(), 0u) << "extended style";
        EXPECT_EQ(dialog.Dword(), c.style);
        EXPECT_EQ(dialog.Short(), c.x);
        EXPECT_EQ(dialog.Short(), c.y);
        EXPECT_EQ(dialog.Short(), c.cx);
        EXPECT_EQ(dialog.Short(), c.cy);
        EXPECT_EQ(static_cast<int>(dialog.Dword()), -1) << "id";
        EXPECT_EQ(dialog.NameOrOrdinal(), "#130") << "the Static class";
        EXPECT_EQ(dialog.NameOrOrdinal(), c.text);
        EXPECT_EQ(dialog.Word(), 0u) << "creation data";
    }
    EXPECT_FALSE(dialog.Overrun());
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(names)->push_back(
            static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

TEST_F(LoaderResources, IconGroupsStartWith210AndIcon255IsOne32PixelImageIn16Colours) {
    std::vector<int> groups;
    EnumResourceNamesA(module, RT_GROUP_ICON, CollectName, reinterpret_cast<LONG_PTR>(&groups));
    EXPECT_EQ(groups, (std::vector<int>{210, 255, 281, 288, 588, 607, 610, 611, 613}));

    const void* data;
    DWORD size;
    ASSERT_TRUE(Load(RT_GROUP_ICON, MAKEINTRESOURCEA(IDI_UPDATE), data, size));
    TemplateReader group(data, size);
    EXPECT_EQ(group.Word(), 0u);
    EXPECT_EQ(group.Word(), 1u) << "icon";
    ASSERT_EQ(group.Word(), 1u) << "images";
    EXPECT_EQ(group.Byte(), 32u) << "width";
    EXPECT_EQ(group.Byte(), 32u) << "height";
    EXPECT_EQ(group.Byte(), 16u) << "colours";
    group.Byte();
    group.Word();
    EXPECT_EQ(group.Word(), 4u) << "bits per pixel";
    group.Dword();
    const unsigned imageId = group.Word();
    ASSERT_TRUE(Load(RT_ICON, MAKEINTRESOURCEA(imageId), data, size));
    const BITMAPINFOHEADER* image = static_cast<const BITMAPINFOHEADER*>(data);
    EXPECT_EQ(image->biWidth, 32);
    EXPECT_EQ(image->biHeight, 64) << "image and mask";
    EXPECT_EQ(image->biBitCount, 4);
}

// The dialog stand-in, in this process, with the launcher's template linked in.
class Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "windows need a display";
    }
};

class CRecordingDialog : public CDialog {
public:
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
    BOOL visibleDuringInit = TRUE;
    int applied = 0;
    static const MessageMap map;
};
const MessageMapEntry kRecordingEntries[] = {
    {1001, static_cast<CommandHandler>(&CRecordingDialog::OnApply)}};
const MessageMap CRecordingDialog::map = {&CDialog::messageMap, kRecordingEntries, 1};

TEST_F(Dialog, CreationCallsTheDerivedOnInitDialogWithTheWindowAndDeletionDestroysIt) {
    auto* dialog = new CRecordingDialog(IDD_UPDATE_BOX);
    ASSERT_TRUE(dialog->created);
    const HWND window = dialog->m_hWnd;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog->windowDuringInit, window);
    EXPECT_FALSE(dialog->visibleDuringInit) << "the template creates it hidden";
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);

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
        ASSERT_TRUE(dialog->created);
        const HWND window = dialog->m_hWnd;
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(SendMessageA(window, WM_COMMAND, 1001, 0), 0) << "not handled";
        DWORD_PTR answer = 1;
        EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);
        dialog.reset();
        EXPECT_FALSE(IsWindow(window));
    }
}

TEST_F(Dialog, TheUpdateBoxShowsItselfTopmostAt64And64) {
    std::unique_ptr<CDlgUpdateBox> box(new CDlgUpdateBox());
    const HWND window = box->m_hWnd;
    ASSERT_NE(window, nullptr);
    RECT rect = {};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 64);
    EXPECT_EQ(rect.top, 64);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
    box.reset();
    EXPECT_FALSE(IsWindow(window));
}

// The box during a real update, seen by a watcher process started beside the
// launcher. A package large enough keeps it up for a screenshot.
class UpdateBoxOnScreen : public UpdateFixture {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "the box needs a display";
        UpdateFixture::SetUp();
    }

    HANDLE StartWatcher(const std::string& watcherRecord, const std::string& screenshot) const {
        return StartProgram("\"" + BuildFolder() + "box_watcher.exe\" \"" + watcherRecord +
                                "\" \"" + screenshot + "\" 60000",
                            elsewhere.Path(), CREATE_NO_WINDOW);
    }
};

TEST_F(UpdateBoxOnScreen, AWatcherSeesTheBoxAsSpecifiedAndItIsGoneBeforeTheProgramStarts) {
    // Several hundred MB in a few large files, and many small ones, each a
    // round trip to the Wine server.
    std::vector<std::string> manyFiles;
    for (int i = 0; i < 1500; ++i)
        manyFiles.push_back("many\\file" + std::to_string(i) + ".txt");
    MakeTree(package.Path(), manyFiles);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(WriteBigFile(package / ("media" + std::to_string(i) + ".bin"), 96 << 20,
                                 static_cast<unsigned>(i)));
    WriteInstalledSettings(package.Path(), "1");
    WritePackageSettings("verid=2\r\nfiles=media*.bin\r\ndirs=many");

    const std::string watcherRecord = elsewhere / "watcher record.txt";
    const std::string artifacts = BuildFolder() + "..\\artifacts\\";
    CreateDirectoryA(artifacts.c_str(), nullptr);
    const std::string screenshot = artifacts + "update-box.bmp";
    DeleteFileA(screenshot.c_str());
    HANDLE watcher = StartWatcher(watcherRecord, screenshot);
    ASSERT_NE(watcher, nullptr);
    for (int i = 0; i < 2000 && ReadRecord(watcherRecord)["ready"] != "1"; ++i)
        Sleep(10);

    HANDLE loader = StartLoader("box test");
    ASSERT_NE(loader, nullptr);
    DWORD loaderId = GetProcessId(loader);
    EXPECT_EQ(FinishLoader(loader), 0u);
    EXPECT_EQ(WaitForSingleObject(watcher, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(watcher);

    auto seen = ReadRecord(watcherRecord);
    ASSERT_EQ(seen["found"], "1") << "no window captioned \"Automated update\"";
    EXPECT_EQ(seen["process"], std::to_string(loaderId));
    EXPECT_EQ(seen["class"], "#32770") << "not a dialog";
    EXPECT_EQ(seen["left"], "64");
    EXPECT_EQ(seen["top"], "64");
    EXPECT_EQ(seen["visible"], "1");
    EXPECT_EQ(seen["owner"], "0");
    EXPECT_EQ(seen["parent"], "desktop");
    const unsigned long style = std::stoul(seen["style"]);
    const unsigned long exStyle = std::stoul(seen["exstyle"]);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_EQ(style & WS_SYSMENU, 0u) << "a system menu means a close button";
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION), static_cast<unsigned long>(WS_POPUP | WS_CAPTION));
    EXPECT_GT(std::stoi(seen["width"]), 0);
    EXPECT_GT(std::stoi(seen["height"]), 0);

    // The template's icon and text, and below them the bar and the file name.
    ASSERT_EQ(seen["controls"], "4");
    std::set<std::string> kinds;
    for (int i = 0; i < 4; ++i) {
        const std::string prefix = "control" + std::to_string(i) + ".";
        const unsigned long controlStyle = std::stoul(seen[prefix + "style"]);
        if (seen[prefix + "class"] == "LoaderProgressBar" && seen[prefix + "id"] == "1001")
            kinds.insert("bar");
        else if (seen[prefix + "class"] != "Static")
            kinds.insert("other");
        else if ((controlStyle & SS_TYPEMASK) == SS_ICON)
            kinds.insert("icon");
        else if (seen[prefix + "text"] == "Wait please...")
            kinds.insert("text");
        else if (seen[prefix + "id"] == "1002" && (controlStyle & SS_PATHELLIPSIS))
            kinds.insert("file name");
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"icon", "text", "bar", "file name"}));

    // It kept answering while it copied, and showed how far it came.
    EXPECT_GT(std::stoul(seen["samples"]), 10u);
    EXPECT_EQ(seen["unanswered"], "0") << "the box did not answer within 100 ms";
    EXPECT_GE(std::stoul(seen["rises"]), 2u) << "the bar did not rise";
    EXPECT_EQ(seen["falls"], "0");
    EXPECT_GT(std::stol(seen["lastposition"]), std::stol(seen["firstposition"]));
    EXPECT_GE(std::stoul(seen["names"]), 2u) << "the file name did not change";
    EXPECT_EQ(seen["screenshot"], "1") << "no picture of the box";
    EXPECT_GE(std::stol(seen["screenshotposition"]), std::stol(seen["range"]) / 4)
        << "the picture does not show the bar a quarter full";
    EXPECT_EQ(seen["gone"], "1");
    std::printf("the box showed for %s ms, %s samples, slowest answer %s ms, bar rose %s times, "
                "%s file names\n",
                seen["shownms"].c_str(), seen["samples"].c_str(), seen["slowestms"].c_str(),
                seen["rises"].c_str(), seen["names"].c_str());

    auto started = ProbeRecord();
    EXPECT_EQ(started["commandline"], QuotedProgram() + " box test");
    EXPECT_EQ(started["updatebox"], "0") << "the box still showed when the program started";
    EXPECT_EQ(InstalledVersionId(), "2");
}

} // namespace
