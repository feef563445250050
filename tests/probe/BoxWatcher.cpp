// Watches for the launcher's update box from outside, as another program on
// the desktop sees it, and records what it finds (key=value lines).
//
// Usage: box_watcher RECORD [SCREENSHOT.bmp] [TIMEOUT_MS]
//   RECORD      file that receives the record (overwritten)
//   SCREENSHOT  where a picture of the whole screen goes while the box shows
//   TIMEOUT_MS  how long to look for the box and wait for it to go (default 30000)
//
// It writes "ready=1" once it is looking, so that the launcher can be started
// after it; then found, the box's class, position, styles, owner and
// controls; then, while the box shows, how it answered and what its progress
// bar and file name did; then gone=1 when the box has been destroyed.
#include "tests/wine/Screenshot.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

const char kCaption[] = "Automated update";
// The ids of the update box's progress bar and file name.
const int kBarId = 1001;
const int kFileNameId = 1002;
// How long the box may take to answer a message; Windows replaces a window
// that does not answer for 5 s by a "(Not Responding)" ghost.
const UINT kAnswerWithinMs = 100;

class Record {
public:
    explicit Record(const char* path) : m_path(path) {}

    void Add(const std::string& key, const std::string& value) {
        m_text += key + "=" + value + "\n";
        // Rewritten whole each time, so a reader never sees half a line.
        const std::string temp = m_path + ".part";
        FILE* file = std::fopen(temp.c_str(), "wb");
        if (file == nullptr)
            return;
        std::fwrite(m_text.data(), 1, m_text.size(), file);
        std::fclose(file);
        MoveFileExA(temp.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    void Add(const std::string& key, unsigned long value) { Add(key, std::to_string(value)); }

private:
    std::string m_path;
    std::string m_text;
};

std::string ClassOf(HWND window) {
    char name[256] = "";
    GetClassNameA(window, name, sizeof(name));
    return name;
}

std::string TextOf(HWND window) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

void Describe(HWND box, Record& record) {
    RECT rect = {};
    GetWindowRect(box, &rect);
    DWORD processId = 0;
    GetWindowThreadProcessId(box, &processId);
    record.Add("class", ClassOf(box));
    record.Add("left", std::to_string(rect.left));
    record.Add("top", std::to_string(rect.top));
    record.Add("width", std::to_string(rect.right - rect.left));
    record.Add("height", std::to_string(rect.bottom - rect.top));
    record.Add("style", static_cast<unsigned long>(GetWindowLongA(box, GWL_STYLE)));
    record.Add("exstyle", static_cast<unsigned long>(GetWindowLongA(box, GWL_EXSTYLE)));
    record.Add("visible", IsWindowVisible(box) ? 1 : 0);
    record.Add("owner", GetWindow(box, GW_OWNER) != nullptr ? 1 : 0);
    record.Add("parent", GetAncestor(box, GA_PARENT) == GetDesktopWindow() ? "desktop" : "other");
    record.Add("process", processId);

    std::vector<HWND> children;
    EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&children));
    record.Add("controls", static_cast<unsigned long>(children.size()));
    for (size_t i = 0; i < children.size(); ++i) {
        const std::string prefix = "control" + std::to_string(i) + ".";
        record.Add(prefix + "class", ClassOf(children[i]));
        record.Add(prefix + "style",
                   static_cast<unsigned long>(GetWindowLongA(children[i], GWL_STYLE)));
        record.Add(prefix + "text", TextOf(children[i]));
        record.Add(prefix + "id", static_cast<unsigned long>(GetDlgCtrlID(children[i])));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: box_watcher RECORD [SCREENSHOT.bmp] [TIMEOUT_MS]\n");
        return 2;
    }
    Record record(argv[1]);
    const char* screenshot = argc > 2 && argv[2][0] != '\0' ? argv[2] : nullptr;
    const DWORD timeout = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 30000;
    const DWORD start = GetTickCount();
    auto timeLeft = [&] { return GetTickCount() - start < timeout; };

    record.Add("ready", 1);
    HWND box = nullptr;
    while (box == nullptr && timeLeft()) {
        box = FindWindowA(nullptr, kCaption);
        if (box == nullptr)
            Sleep(1);
    }
    if (box == nullptr) {
        record.Add("found", 0);
        return 1;
    }
    // Found between its creation and its first placement, it may not show yet.
    while (IsWindow(box) && !IsWindowVisible(box) && timeLeft())
        Sleep(1);
    const DWORD seen = GetTickCount();
    record.Add("found", 1);
    Describe(box, record);

    // While the box shows: does it answer, does its bar rise, does the name
    // change. A picture counts only when the box still showed once it was
    // taken.
    unsigned long samples = 0;
    unsigned long unanswered = 0;
    unsigned long slowest = 0;
    unsigned long rises = 0;
    unsigned long falls = 0;
    long firstPosition = -1;
    long position = -1;
    long range = 0;
    std::set<std::string> names;
    long pictureAt = -1; // the bar's position in the picture taken, if any
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    while (IsWindowVisible(box) && timeLeft()) {
        LARGE_INTEGER before;
        LARGE_INTEGER after;
        DWORD_PTR answer = 0;
        QueryPerformanceCounter(&before);
        const LRESULT answered =
            SendMessageTimeoutA(box, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerWithinMs, &answer);
        QueryPerformanceCounter(&after);
        if (!IsWindowVisible(box))
            break;
        ++samples;
        if (answered == 0)
            ++unanswered;
        const unsigned long tookMs = static_cast<unsigned long>((after.QuadPart - before.QuadPart) *
                                                                1000 / frequency.QuadPart);
        if (tookMs > slowest)
            slowest = tookMs;

        const HWND bar = GetDlgItem(box, kBarId);
        DWORD_PTR now = 0;
        DWORD_PTR high = 0;
        if (bar != nullptr &&
            SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kAnswerWithinMs, &now) &&
            SendMessageTimeoutA(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, kAnswerWithinMs,
                                &high)) {
            const long current = static_cast<long>(now);
            range = static_cast<long>(high);
            if (firstPosition < 0)
                firstPosition = current;
            if (position >= 0 && current > position)
                ++rises;
            if (position >= 0 && current < position)
                ++falls;
            position = current;
        }
        const std::string name = TextOf(GetDlgItem(box, kFileNameId));
        if (!name.empty())
            names.insert(name);

        // A first picture once the box has painted, in case the run is too
        // short for the bar to fill; then the one with a quarter of the bar.
        const bool painted = GetTickCount() - seen >= 150;
        if (screenshot != nullptr && painted &&
            (pictureAt < 0 || (pictureAt < range / 4 && range > 0 && position >= range / 4))) {
            if (SaveScreenshot(screenshot) && IsWindowVisible(box)) {
                pictureAt = position < 0 ? 0 : position;
                record.Add("screenshot", 1);
                record.Add("screenshotposition", static_cast<unsigned long>(pictureAt));
            }
        }
        Sleep(10);
    }
    record.Add("shownms", GetTickCount() - seen);
    record.Add("samples", samples);
    record.Add("unanswered", unanswered);
    record.Add("slowestms", slowest);
    record.Add("rises", rises);
    record.Add("falls", falls);
    record.Add("firstposition", std::to_string(firstPosition));
    record.Add("lastposition", std::to_string(position));
    record.Add("range", std::to_string(range));
    record.Add("names", static_cast<unsigned long>(names.size()));
    while (IsWindow(box) && timeLeft())
        Sleep(2);
    record.Add("gone", IsWindow(box) ? 0 : 1);
    return 0;
}
