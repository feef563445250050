// A required release: while its run cannot complete the program does not
// start, and the user chooses between another try and no start; whatever the
// PC cannot know to be required starts the program as before.
#include "tests/wine/PackFixture.h"
#include "tests/wine/Screenshot.h"

#include <algorithm>
#include <functional>

namespace {

const char kCaption[] = "Automated update";
const char kFirstLine[] = "The update of the program could not be completed";

struct Found {
    HWND box = nullptr;
    std::string text;
};

BOOL CALLBACK LookForText(HWND child, LPARAM context) {
    char className[64] = "";
    GetClassNameA(child, className, sizeof(className));
    // A control of another process gives its text only when asked for it.
    char text[2048] = "";
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(child, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 1000, &copied);
    if (lstrcmpiA(className, "Static") != 0 || std::string(text).find(kFirstLine) != 0)
        return TRUE;
    reinterpret_cast<Found*>(context)->text = text;
    return FALSE;
}

BOOL CALLBACK LookForMessage(HWND window, LPARAM context) {
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof(caption));
    if (std::string(caption) != kCaption || !IsWindowVisible(window))
        return TRUE;
    // The progress box shares the caption; the message is the one with its text.
    Found& found = *reinterpret_cast<Found*>(context);
    EnumChildWindows(window, LookForText, context);
    if (found.text.empty())
        return TRUE;
    found.box = window;
    return FALSE;
}

// The blocked start's message, as another program on the desktop finds it.
Found FindMessage() {
    Found found;
    EnumWindows(LookForMessage, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool Ended(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// The message once it shows, or none once the launcher ended without it.
Found AwaitMessage(HANDLE loader) {
    Found found;
    AwaitThat([&] {
        found = FindMessage();
        return found.box != nullptr || Ended(loader);
    });
    return found;
}

// The button pressed as a user presses it; the box is gone afterwards.
bool Choose(HWND box, int button) {
    const HWND control = GetDlgItem(box, button);
    if (control == nullptr)
        return false;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
    return AwaitThat([box] { return !IsWindow(box); }, 10000);
}

class RequiredRelease : public PackFixture {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "the message needs a display";
        PackFixture::SetUp();
        DeleteFileA(record.c_str());
    }

    void TearDown() override {
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        PackFixture::TearDown();
    }

    // An unsigned package 2 that brings app.dll, with the lines more.
    void MakePackage(const std::string& more) {
        MakeTree(package.Path(), {"app.dll"});
        WritePackageSettings("verid=2\r\nfiles=app.dll\r\ndirs=\r\n" + more);
    }

    // Package 2 as publish signs it (app.dll in 2\), with the arguments more;
    // the public key for the install.
    std::string PublishSigned(const std::string& more) {
        MakeTree(release.Path(), {"app.dll"});
        const PackRun key = Pack("keygen " + Quoted(keys / "publisher.key"));
        EXPECT_EQ(key.exitCode, 0u) << key.output;
        const PackRun publish =
            Pack("publish " + Quoted(release.Path()) + " " + Quoted(package.Path()) +
                 " --verid 2 --key " + Quoted(keys / "publisher.key") + " " + more);
        EXPECT_EQ(publish.exitCode, 0u) << publish.output;
        return "publickey=" + key.output.substr(0, key.output.find_first_of("\r\n")) + "\r\n";
    }

    // The install at version 1 with its old app.dll, a log and a status record.
    void Install(const std::string& updatePath, const std::string& more = "") {
        ASSERT_TRUE(WriteFileText(
            install / "options.ini",
            "[update]\r\nupdatepath=" + updatePath +
                "\r\nverid=1\r\nlog=update.log\r\nstatus=" + records / "pc.ini" + "\r\n" + more));
        ASSERT_TRUE(WriteFileText(install / "app.dll", "old app.dll"));
    }

    // app.dll held as another copy of the program holds it: no run can replace it.
    void HoldAppDll() {
        held = CreateFileA((install / "app.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }

    void LetGo() {
        CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    }

    // How often the program started.
    size_t Starts() const {
        const std::vector<std::string> lines = SplitLines(ReadFileText(record));
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), "started=1"));
    }

    std::map<std::string, std::string> Status() const { return ReadRecord(records / "pc.ini"); }

    TempFolder keys{"loader keys"};
    TempFolder release{"loader release"};
    TempFolder records{"loader status"};
    HANDLE held = INVALID_HANDLE_VALUE;
};

// Retry while the file is still held shows the message again; once it is let
// go, Retry completes the run and starts the program, once.
TEST_F(RequiredRelease, RetryRunsTheUpdateAgainAndStartsTheProgramOnceItCompletes) {
    MakePackage("required=1");
    Install(package.Path());
    HoldAppDll();
    HANDLE loader = StartLoader("required test");
    ASSERT_NE(loader, nullptr);

    Found message = AwaitMessage(loader);
    ASSERT_NE(message.box, nullptr) << "no message; the log:\n"
                                    << ReadFileText(install / "update.log");
    EXPECT_NE(message.text.find("app.dll"), std::string::npos) << message.text;
    EXPECT_NE(message.text.find("Close other copies of the program and start it again"),
              std::string::npos)
        << message.text;
    EXPECT_NE(GetDlgItem(message.box, IDRETRY), nullptr);
    EXPECT_NE(GetDlgItem(message.box, IDCANCEL), nullptr);
    EXPECT_EQ(Starts(), 0u) << "the program started under the message";
    std::map<std::string, std::string> status = Status();
    EXPECT_EQ(status["outcome"], "blocked");
    EXPECT_NE(status["reason"].find("app.dll"), std::string::npos) << status["reason"];
    EXPECT_EQ(status["installed"], "1");

    const std::string artifacts = BuildFolder() + "..\\artifacts\\";
    CreateDirectoryA(artifacts.c_str(), nullptr);
    EXPECT_TRUE(SaveScreenshot((artifacts + "required-update.bmp").c_str()));

    // Still held: the same rules, the same message.
    ASSERT_TRUE(Choose(message.box, IDRETRY));
    message = AwaitMessage(loader);
    ASSERT_NE(message.box, nullptr) << "Retry while held ended the launcher";
    EXPECT_EQ(Starts(), 0u);
    EXPECT_EQ(Status()["failures"], "2") << "two runs in a row did not complete";

    LetGo();
    ASSERT_TRUE(Choose(message.box, IDRETRY));
    EXPECT_EQ(FinishLoader(loader), 0u) << "the launcher did not end after a Retry that completed";
    EXPECT_EQ(Starts(), 1u);
    EXPECT_EQ(ProbeRecord()["commandline"], QuotedProgram() + " required test");
    EXPECT_EQ(ProbeRecord()["updatebox"], "0") << "a window of the update showed at the start";
    EXPECT_EQ(InstalledVersionId(), "2");
    EXPECT_EQ(ReadFileText(install / "app.dll"), "app.dll");
    status = Status();
    EXPECT_EQ(status["outcome"], "updated");
    EXPECT_EQ(status["installed"], "2");
}

// Cancel ends the launcher, with its usual exit code, and no program: the
// status record says the start was blocked and why.
TEST_F(RequiredRelease, CancelEndsWithoutTheProgram) {
    const struct {
        const char* name;
        std::function<std::string()> prepare; // the install's further lines
        bool hold;                            // app.dll, once installed
        const char* reason;
        const char* advice;
    } cases[] = {
        {"a held file",
         [&] {
             MakePackage("required=1");
             return std::string();
         },
         true, "app.dll", "Close other copies of the program and start it again"},
        {"a signed package whose file is not as signed",
         [&] {
             const std::string key = PublishSigned("--required");
             EXPECT_TRUE(WriteFileText(package / "2\\app.dll", "changed on the share"));
             return key;
         },
         false, "differs from what was signed", "Ask your administrator."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string more = c.prepare();
        Install(package.Path(), more);
        if (c.hold)
            HoldAppDll();
        HANDLE loader = StartLoader("cancelled");
        ASSERT_NE(loader, nullptr);
        const Found message = AwaitMessage(loader);
        ASSERT_NE(message.box, nullptr) << ReadFileText(install / "update.log");
        EXPECT_NE(message.text.find(c.reason), std::string::npos) << message.text;
        EXPECT_NE(message.text.find(c.advice), std::string::npos) << message.text;
        ASSERT_TRUE(Choose(message.box, IDCANCEL));
        EXPECT_EQ(FinishLoader(loader), 0u);
        EXPECT_EQ(Starts(), 0u) << "the program started after Cancel";
        std::map<std::string, std::string> status = Status();
        EXPECT_EQ(status["outcome"], "blocked");
        EXPECT_NE(status["reason"].find(c.reason), std::string::npos) << status["reason"];
        EXPECT_EQ(InstalledVersionId(), "1");
        if (held != INVALID_HANDLE_VALUE)
            LetGo();
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
    }
}

// What the PC cannot know to be required, or what does not concern it,
// starts the program as before, with app.dll held so that any run would fail.
TEST_F(RequiredRelease, WhatThePCCannotTrustOrReachStartsTheProgram) {
    const struct {
        const char* name;
        std::function<std::string()> prepare; // the install's further lines
        std::string updatePath;
        const char* outcome;
    } cases[] = {
        {"an unreachable share", [&] { return std::string(); }, package / "gone\\", "unreachable"},
        {"a PC its rings do not admit",
         [&] {
             MakePackage("required=1\r\nrings=pilot");
             return std::string("ring=office\r\n");
         },
         package.Path(), "waiting"},
        {"required added on the share to a signed package",
         [&] {
             const std::string key = PublishSigned("");
             const std::string settings = ReadFileText(package / "options.ini");
             EXPECT_TRUE(WriteFileText(package / "options.ini", settings + "required=1\r\n"));
             return key;
         },
         package.Path(), "refused"},
        {"a package that is not required",
         [&] {
             MakePackage("");
             return std::string();
         },
         package.Path(), "pending"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string more = c.prepare();
        Install(c.updatePath, more);
        HoldAppDll();
        DeleteFileA(record.c_str());
        HANDLE loader = StartLoader("starts");
        ASSERT_NE(loader, nullptr);
        const Found message = AwaitMessage(loader);
        if (message.box != nullptr) {
            ADD_FAILURE() << "the start was blocked: " << message.text;
            Choose(message.box, IDCANCEL);
        }
        EXPECT_EQ(FinishLoader(loader), 0u);
        EXPECT_EQ(Starts(), 1u);
        EXPECT_EQ(Status()["outcome"], c.outcome);
        LetGo();
        RemoveTree(package.Path());
        CreateDirectoryA(package.Path().c_str(), nullptr);
    }
}

} // namespace
