/*
 * Registers a window class of its own and answers progress bar messages in its window procedure.
 * The C++ object holds just the window handle; range, position and marquee live in a state block
 * that the window owns from WM_NCCREATE to WM_NCDESTROY. The setters send messages, the handlers
 * change the block and invalidate the window, and WM_PAINT draws the whole bar afresh from it.
 * Create must therefore have succeeded before a setter can have an effect.
 */
#include "framework/ProgressCtrl.h"

#include <commctrl.h>

#include <new>

namespace {

const char kClassName[] = "LoaderProgressBar";
const UINT_PTR kMarqueeTimer = 1;
const UINT kMarqueeStepMs = 40;

struct BarState {
    int low = 0;
    int high = 100;
    int position = 0;
    bool marquee = false;
    int marqueeOffset = 0; // of the moving block, in steps of a sixtieth of the width
};

// The pointer sits in the window's extra bytes, which start as zero: null before WM_NCCREATE and
// again after WM_NCDESTROY, so handlers test it.
BarState* StateOf(HWND window) {
    return reinterpret_cast<BarState*>(GetWindowLongPtrA(window, 0));
}

void Paint(HWND window, const BarState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT inner = client;
    DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    const int width = inner.right - inner.left;
    RECT filled = inner;
    if (state.marquee) {
        // With a width of 200 the block is 50 and the travel 250: offset 0 puts its left edge at
        // -50, offset 30 at 75, offset 60 at 200. It is thus wholly hidden at both ends of a pass,
        // and the clipping below keeps it inside the frame.
        const int block = width / 4;
        const int travel = width + block;
        filled.left = inner.left - block + (state.marqueeOffset * travel) / 60;
        filled.right = filled.left + block;
        if (filled.left < inner.left)
            filled.left = inner.left;
        if (filled.right > inner.right)
            filled.right = inner.right;
    } else {
        // Computed in 64 bits, as the difference of two ints and the product with the width can
        // exceed an int. Range 0 to 200, position 50 and width 300 fill 75 pixels; an empty or
        // reversed range fills none and avoids the division.
        const long long span = static_cast<long long>(state.high) - state.low;
        const long long done = static_cast<long long>(state.position) - state.low;
        filled.right = inner.left + static_cast<int>(span > 0 ? width * done / span : 0);
    }
    if (filled.right > filled.left)
        FillRect(dc, &filled, GetSysColorBrush(COLOR_HIGHLIGHT));
    EndPaint(window, &paint);
}

int Clamped(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

LRESULT CALLBACK BarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    BarState* state = StateOf(window);
    switch (message) {
    case WM_NCCREATE:
        // The allocation does not throw, since no exception may leave a window procedure; a null
        // block makes WM_NCCREATE return FALSE, and window creation fails. The block is read back
        // from the window because state was fetched before it existed.
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(new (std::nothrow) BarState));
        if (StateOf(window) == nullptr)
            return FALSE;
        break;
    case WM_NCDESTROY:
        delete state;
        SetWindowLongPtrA(window, 0, 0);
        break;
    case WM_PAINT:
        if (state != nullptr) {
            Paint(window, *state);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // Claims the background as erased: Paint covers the whole client area itself, and a
        // separate erase would flicker.
        return 1;
    case WM_TIMER:
        if (state != nullptr && wParam == kMarqueeTimer) {
            // Runs through 0 to 60 and then starts over; at 40 ms a step, one pass takes about 2.4
            // seconds.
            state->marqueeOffset = (state->marqueeOffset + 1) % 61;
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        break;
    case PBM_SETRANGE32:
        if (state != nullptr) {
            // The cast back to int restores negative bounds that were widened for the message. The
            // position is clamped again, so a narrower range moves it to the nearer end.
            state->low = static_cast<int>(wParam);
            state->high = static_cast<int>(lParam);
            state->position = Clamped(state->position, state->low, state->high);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case PBM_GETRANGE:
        if (state == nullptr)
            return 0;
        return wParam ? state->low : state->high;
    case PBM_SETPOS:
        if (state != nullptr) {
            const int old = state->position;
            state->position = Clamped(static_cast<int>(wParam), state->low, state->high);
            // Setting the same position again, or one clamped to the same end, causes no repaint.
            if (state->position != old)
                InvalidateRect(window, nullptr, FALSE);
            return old;
        }
        return 0;
    case PBM_GETPOS:
        return state != nullptr ? state->position : 0;
    case PBM_SETMARQUEE:
        if (state != nullptr) {
            state->marquee = wParam != 0;
            // Switching on twice replaces the timer of the same id instead of adding one. The
            // offset is kept, so the block resumes where it stopped.
            if (state->marquee)
                SetTimer(window, kMarqueeTimer,
                         lParam != 0 ? static_cast<UINT>(lParam) : kMarqueeStepMs, nullptr);
            else
                KillTimer(window, kMarqueeTimer);
            InvalidateRect(window, nullptr, FALSE);
        }
        return TRUE;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterBarClass(HINSTANCE instance) {
    WNDCLASSA existing;
    // A second bar finds the class already registered; registering the same name again would fail.
    if (GetClassInfoA(instance, kClassName, &existing))
        return true;
    WNDCLASSA barClass{};
    barClass.lpfnWndProc = BarProc;
    barClass.cbWndExtra = sizeof(BarState*);
    barClass.hInstance = instance;
    barClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    barClass.lpszClassName = kClassName;
    return RegisterClassA(&barClass) != 0;
}

} // namespace

bool CProgressCtrl::Create(HWND parent, const RECT& rect, int id) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!RegisterBarClass(instance))
        return false;
    m_hWnd = CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    return m_hWnd != nullptr;
}

void CProgressCtrl::SetRange32(int low, int high) {
    SendMessageA(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
}

void CProgressCtrl::SetPos(int position) {
    SendMessageA(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CProgressCtrl::SetMarquee(bool on) {
    SendMessageA(m_hWnd, PBM_SETMARQUEE, on ? TRUE : FALSE, 0);
}
