// The progress box: made by the launcher's own class, and on screen during a
// real update as another program sees it.
#include "tests/wine/UpdateFixture.h"

#include "update/box/DlgUpdateBox.h"

#include <cstdio>
#include <memory>
#include <set>

namespace {

// The box in this process, with the launcher's template linked in.
class UpdateBox : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so without a display no box is
    // created.
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "windows need a display";
    }
};

TEST_F(UpdateBox, ShowsItselfTopmostAt64And64) {
    std::unique_ptr<CDlgUpdateBox> box(new CDlgUpdateBox());
    // Copied out of the object because the last check needs the handle after the box has been
    // destroyed.
    const HWND window = box->m_hWnd;
    ASSERT_NE(window, nullptr);
    RECT rect = {};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 64);
    EXPECT_EQ(rect.top, 64);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
    // Destroying the object must take its window down too; IsWindow then reports false for the
    // saved handle.
    box.reset();
    EXPECT_FALSE(IsWindow(window));
}

// The box during a real update, seen by a watcher process started beside the
// launcher. A package large enough keeps it up for a screenshot.
class UpdateBoxOnScreen : public UpdateFixture {
protected:
    // The display is checked before the base SetUp, so a skipped test does not copy the launcher
    // and the probe first.
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "the box needs a display";
        UpdateFixture::SetUp();
    }

    // Both paths are quoted because they may hold blanks, as "watcher record.txt" does. The caller
    // gets the process handle and has to close it.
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
    // Four files of 96 << 20 bytes, 96 MB each, make 384 MB in all.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(WriteBigFile(package / ("media" + std::to_string(i) + ".bin"), 96 << 20,
                                 static_cast<unsigned>(i)));
    // The installed id "1" differs from the package's "2", which is what makes the update run.
    WriteInstalledSettings(package.Path(), "1");
    WritePackageSettings("verid=2\r\nfiles=media*.bin\r\ndirs=many");

    const std::string watcherRecord = elsewhere / "watcher record.txt";
    // The picture goes beside the build folder, not into the test's temporary folder.
    // CreateDirectoryA fails when the folder is already there, so its result is ignored.
    const std::string artifacts = BuildFolder() + "..\\artifacts\\";
    CreateDirectoryA(artifacts.c_str(), nullptr);
    const std::string screenshot = artifacts + "update-box.bmp";
    // A picture left by an earlier run must not pass for this one's.
    DeleteFileA(screenshot.c_str());
    HANDLE watcher = StartWatcher(watcherRecord, screenshot);
    ASSERT_NE(watcher, nullptr);
    // The launcher may start only once the watcher has reported ready, or the box could come up
    // unseen. The wait ends after 2000 sleeps of 10 ms, about 20 seconds, and the test then goes
    // on; a box that was missed shows up in the "found" check.
    for (int i = 0; i < 2000 && ReadRecord(watcherRecord)["ready"] != "1"; ++i)
        Sleep(10);

    HANDLE loader = StartLoader("box test");
    ASSERT_NE(loader, nullptr);
    // Asked for before FinishLoader takes the handle; compared below with the process that owned
    // the window.
    DWORD loaderId = GetProcessId(loader);
    EXPECT_EQ(FinishLoader(loader), 0u);
    // The record is read only after the watcher has ended, so that it is complete.
    EXPECT_EQ(WaitForSingleObject(watcher, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(watcher);

    auto seen = ReadRecord(watcherRecord);
    // This has to stop the test: for a key that is not in the record the map gives an empty
    // string, and std::stoul throws on that.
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
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the masked value is compared
    // with the whole mask; a test for nonzero would accept a window with a border alone.
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION), static_cast<unsigned long>(WS_POPUP | WS_CAPTION));
    EXPECT_GT(std::stoi(seen["width"]), 0);
    EXPECT_GT(std::stoi(seen["height"]), 0);

    // The template's icon and text, and below them the bar and the file name.
    ASSERT_EQ(seen["controls"], "4");
    // With exactly four controls, the set equals the expected four kinds only if each occurs once.
    // Two icons and no bar, for example, would leave just "icon", "text" and "file name".
    std::set<std::string> kinds;
    for (int i = 0; i < 4; ++i) {
        const std::string prefix = "control" + std::to_string(i) + ".";
        const unsigned long controlStyle = std::stoul(seen[prefix + "style"]);
        // Class and id must both match: a progress bar with another id falls through to "other",
        // since its class is not "Static" either.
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
    // Rises and falls are counted apart: the bar has to move up at least twice, and a single step
    // back fails the test.
    EXPECT_GE(std::stoul(seen["rises"]), 2u) << "the bar did not rise";
    EXPECT_EQ(seen["falls"], "0");
    EXPECT_GT(std::stol(seen["lastposition"]), std::stol(seen["firstposition"]));
    EXPECT_GE(std::stoul(seen["names"]), 2u) << "the file name did not change";
    EXPECT_EQ(seen["screenshot"], "1") << "no picture of the box";
    // The division is in whole numbers: a range of 400 asks for a position of at least 100 when
    // the picture was taken.
    EXPECT_GE(std::stol(seen["screenshotposition"]), std::stol(seen["range"]) / 4)
        << "the picture does not show the bar a quarter full";
    EXPECT_EQ(seen["gone"], "1");
    std::printf("the box showed for %s ms, %s samples, slowest answer %s ms, bar rose %s times, "
                "%s file names\n",
                seen["shownms"].c_str(), seen["samples"].c_str(), seen["slowestms"].c_str(),
                seen["rises"].c_str(), seen["names"].c_str());

    // Written by the probe, which stands in the install folder as the main program, so these
    // values show the state at its start, after the update.
    auto started = ProbeRecord();
    EXPECT_EQ(started["commandline"], QuotedProgram() + " box test");
    EXPECT_EQ(started["updatebox"], "0") << "the box still showed when the program started";
    EXPECT_EQ(InstalledVersionId(), "2");
}

} // namespace
