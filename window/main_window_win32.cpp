#include "window/main_window_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <iterator>

#include "batch/conversion_worker.h"
#include "platform/text.h"
#include "window/commands_win32.h"
#include "window/control_rows_win32.h"
#include "window/failure_tip_win32.h"
#include "window/texts.h"
#include "window/tooltips_win32.h"
#include "window/window_observer_win32.h"

namespace {

constexpr COLORREF kRunningColour = RGB(255, 0, 0);
constexpr COLORREF kIdleColour = RGB(0, 0, 0);
constexpr int kStatusTextTop = 2;
constexpr int kButtonTipWidthPx = 200;

// The main window's state; main thread only. One window at a time: its
// destruction leaves the state as the next window's creation finds it.
struct MainWindowState {
    ConversionJob* job = nullptr;
    HWND statusBarWindow = nullptr;
    int32_t statusBarHeight = 0;
    HWND tooltipWindow = nullptr;
    HWND inputFolderControls[std::size(kInputFolderRow)] = {};
    HWND outputFolderControls[std::size(kOutputFolderRow)] = {};
    HWND commandControls[std::size(kCommandRow)] = {};
    char statusPartText[2][kMaxPath] = {};
    int32_t windowHeight = 0;
    int32_t nonClientWidth = 0;
    bool closePending = false;  // a close waits for the worker's WM_APP_RUN_ENDED
    FailureTip failureTip;      // the last run's failures, on the status bar's tip
};
MainWindowState state;

HWND* const kRowHandles[] = {state.inputFolderControls, state.outputFolderControls, state.commandControls};
static_assert(std::size(kRowHandles) == std::size(kControlRows), "one handle array per row");

void SetStatusBarParts() {
    RECT client = {};
    GetClientRect(state.statusBarWindow, &client);
    // Narrower than 90 pixels the first edge is negative; the control copes.
    const int edges[2] = {client.right - client.left - kStatusWorkerPartWidth, -1};
    SendMessageA(state.statusBarWindow, SB_SETPARTS, std::size(edges), reinterpret_cast<LPARAM>(edges));
}

void RecordFrameSize(HWND window) {
    RECT frame = {};
    RECT client = {};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    state.windowHeight = frame.bottom - frame.top;
    state.nonClientWidth = (frame.right - frame.left) - (client.right - client.left);
}

void SeedFolderBox(HWND box, const char* folder) {
    if (folder[0] == '\0') return;
    SendMessageA(box, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(folder));
    SendMessageA(box, CB_SETCURSEL, 0, 0);
}

// The failure on the status bar's tip, with the whole list, and as it
// happens in the first part (until the next file's text). A record of
// something skipped is no failure: the window shows what 失敗 counts.
void ShowFailure(const FailureRecord& record) {
    if (!AddFailureToTip(&state.failureTip, state.statusBarWindow, record)) return;
    char line[kMaxPath];
    CopyText(line, sizeof line, FormatListedFailure(ListedFailureOf(record)).c_str());
    SetWindowTextA(state.statusBarWindow, line);
}

void CreateChildren(HWND window, const CREATESTRUCTA* create) {
    state.job = static_cast<ConversionJob*>(create->lpCreateParams);
    state.statusBarWindow = CreateWindowExA(WS_EX_CLIENTEDGE, STATUSCLASSNAMEA, "",
                                            WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_BOTTOM, CW_USEDEFAULT,
                                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                            static_cast<HINSTANCE>(state.job->instance), nullptr);
    SetStatusBarParts();
    RECT bar = {};
    GetWindowRect(state.statusBarWindow, &bar);
    state.statusBarHeight = bar.bottom - bar.top;
    state.job->statusBar = state.statusBarWindow;
    state.job->observer = WindowObserver(state.statusBarWindow);

    state.tooltipWindow = CreateTooltipControl(window, static_cast<HINSTANCE>(state.job->instance), TTS_ALWAYSTIP,
                                               kButtonTipWidthPx);
    SendMessageA(state.tooltipWindow, TTM_ACTIVATE, FALSE, 0);  // inactive while the tools are registered
    for (size_t i = 0; i < std::size(kControlRows); ++i) {
        CreateControlRow(kRowHandles[i], kControlRows[i], window, state.job, state.tooltipWindow);
    }
    SendMessageA(state.tooltipWindow, TTM_ACTIVATE, TRUE, 0);
    CreateFailureTip(&state.failureTip, window, static_cast<HINSTANCE>(state.job->instance));

    SeedFolderBox(state.inputFolderControls[1], state.job->settings.inputRoot);
    SeedFolderBox(state.outputFolderControls[1], state.job->settings.outputRoot);
    SetFocus(window);
    RecordFrameSize(window);
}

void LayOutChildren(HWND window) {
    for (size_t i = 0; i < std::size(kControlRows); ++i) {
        LayoutControlRow(kRowHandles[i], kControlRows[i], window);
    }
    RECT client = {};
    GetClientRect(window, &client);
    MoveWindow(state.statusBarWindow, client.left, client.bottom - state.statusBarHeight, client.right - client.left,
               state.statusBarHeight, TRUE);
    SetStatusBarParts();
}

void LimitTracking(MINMAXINFO* limits) {
    limits->ptMinTrackSize.x = state.nonClientWidth;
    limits->ptMinTrackSize.y = state.windowHeight;
    // Before the frame is recorded (during creation) the height is free.
    if (state.windowHeight > 0) limits->ptMaxTrackSize.y = state.windowHeight;
}

void DrawWorkerPart(const DRAWITEMSTRUCT* item) {
    if (item->hwndItem != state.statusBarWindow || item->itemID != kStatusWorkerPart) return;
    SetBkMode(item->hDC, TRANSPARENT);
    // The colour follows the worker count now, not when the text was set.
    SetTextColor(item->hDC, activeWorkers.load() != 0 ? kRunningColour : kIdleColour);
    // The part's value is its text (StoreStatusText).
    const char* text = reinterpret_cast<const char*>(item->itemData);
    if (text == nullptr) return;
    TextOutA(item->hDC, item->rcItem.left, item->rcItem.top + kStatusTextTop, text,
             static_cast<int>(std::strlen(text)));
}

// Only the worker part is drawn by the window; the tool sends no other.
void StoreStatusText(WPARAM part, const char* text) {
    if (part != kStatusWorkerPart) return;
    CopyText(state.statusPartText[part], sizeof state.statusPartText[part], text);
    SendMessageA(state.statusBarWindow, SB_SETTEXTA, part | SBT_OWNERDRAW,
                 reinterpret_cast<LPARAM>(state.statusPartText[part]));
}

// Every close asks a run to stop, and the window (with the job, GDI+ and the
// status bar the worker uses) stays until the worker's last message says the
// run is over. The message loop goes on meanwhile, taking the worker's texts.
void Close(HWND window) {
    state.job->cancel.store(1);
    if (state.job->busy.load(std::memory_order_acquire) != 0) {
        state.closePending = true;
        return;
    }
    DestroyWindow(window);
}

// The worker posts its end after clearing busy. An end still queued from a
// run before the current one finds busy set again: that run's own end follows.
void CloseAfterTheRun(HWND window) {
    if (state.closePending && state.job->busy.load(std::memory_order_acquire) == 0) DestroyWindow(window);
}

// The job outlives the window: nothing of a run may reach the window from
// here on.
void ReleaseJob() {
    if (state.job == nullptr) return;
    state.job->statusBar = nullptr;
    state.job->observer = RunObserver{};
}

}  // namespace

bool IsClosePending() { return state.closePending; }

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            CreateChildren(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
            return 0;
        case WM_SIZE:
            LayOutChildren(window);
            return 0;
        case WM_GETMINMAXINFO:
            LimitTracking(reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_DRAWITEM:
            DrawWorkerPart(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        case WM_APP_STATUS:
            StoreStatusText(wParam, reinterpret_cast<const char*>(lParam));
            return 1;
        case WM_APP_FAILURE:
            ShowFailure(*reinterpret_cast<const FailureRecord*>(lParam));
            return 1;
        case WM_APP_RUN_BEGAN:
            // A new run's failures replace the last run's: no tip until the next failure.
            ClearFailureTip(&state.failureTip, state.statusBarWindow);
            return 0;
        case WM_APP_RUN_ENDED:
            CloseAfterTheRun(window);
            return 0;
        case WM_COMMAND:
            HandleCommand(window, state.job, LOWORD(wParam));
            return 0;
        case WM_DROPFILES:
            HandleDroppedFiles(window, state.job, reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_CLOSE:
            Close(window);
            return 1;
        case WM_DESTROY:
            ReleaseJob();
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // The last message, after the children's: the next window starts afresh.
            state = MainWindowState{};
            return DefWindowProcA(window, message, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(kApplicationIconId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    windowClass.hCursor = static_cast<HCURSOR>(
        LoadImageA(nullptr, MAKEINTRESOURCEA(32512), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = kWindowClassName;
    return RegisterClassExA(&windowClass) != 0;
}

HWND CreateMainWindow(ConversionJob* runJob) {
    return CreateWindowExA(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kWindowClassName, kWindowClassName,
                           WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, kMainWindowWidth, kMainWindowHeight,
                           nullptr, nullptr, static_cast<HINSTANCE>(runJob->instance), runJob);
}
