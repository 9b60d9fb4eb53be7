#include "window/main_window_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <iterator>

#include "batch/conversion_worker.h"
#include "platform/win32/status.h"
#include "platform/text.h"
#include "window/commands_win32.h"
#include "window/control_rows_win32.h"
#include "window/failure_list.h"
#include "window/texts.h"
#include "window/tooltips_win32.h"

namespace {

constexpr COLORREF kRunningColour = RGB(255, 0, 0);
constexpr COLORREF kIdleColour = RGB(0, 0, 0);
constexpr int kStatusTextTop = 2;
constexpr int kButtonTipWidthPx = 200;
// A line of the failure tip is a path and its reason: wide enough for most.
constexpr int kFailureTipWidthPx = 600;
constexpr int kFailureTipShownMs = 32767;  // the longest the control takes (a signed 16-bit count): time to read

// The one main window's state; main thread only.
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
// The last run's failures, shown by their own tooltip control on the status bar.
FailureList failures;
HWND failureTipWindow = nullptr;

HWND* const kRowHandles[] = {inputFolderControls, outputFolderControls, commandControls};
static_assert(std::size(kRowHandles) == std::size(kControlRows), "one handle array per row");

void SetStatusBarParts() {
    RECT client = {};
    GetClientRect(statusBarWindow, &client);
    // Narrower than 90 pixels the first edge is negative; the control copes.
    const int edges[2] = {client.right - client.left - kStatusWorkerPartWidth, -1};
    SendMessageA(statusBarWindow, SB_SETPARTS, std::size(edges), reinterpret_cast<LPARAM>(edges));
}

void RecordFrameSize(HWND window) {
    RECT frame = {};
    RECT client = {};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    windowHeight = frame.bottom - frame.top;
    nonClientWidth = (frame.right - frame.left) - (client.right - client.left);
}

void SeedFolderBox(HWND box, const char* folder) {
    if (folder[0] == '\0') return;
    SendMessageA(box, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(folder));
    SendMessageA(box, CB_SETCURSEL, 0, 0);
}

// Runs on the worker: each failure reaches the window thread as its texts
// do, synchronously, so the record need only live for the call.
void SendFailureToWindow(void* window, const FailureRecord& record) {
    SendMessageA(static_cast<HWND>(window), WM_APP_FAILURE, 0, reinterpret_cast<LPARAM>(&record));
}

// Its own control, so that the buttons' tips keep their narrower wrap, and
// without prefixes, so that an '&' in a path shows.
HWND CreateFailureTip(HWND window) {
    HWND tip = CreateTooltipControl(window, static_cast<HINSTANCE>(job->instance), TTS_ALWAYSTIP | TTS_NOPREFIX,
                                    kFailureTipWidthPx);
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(kFailureTipShownMs, 0));
    return tip;
}

// The failure as it happens in the first part (until the next file's text),
// and the whole list on the status bar's tip.
void ShowFailure(HWND window, const FailureRecord& record) {
    char line[kMaxPath];
    CopyText(line, sizeof line, FormatListedFailure(ListedFailureOf(record)).c_str());
    SetWindowTextA(statusBarWindow, line);
    AddFailure(&failures, record);
    SetWindowTool(failureTipWindow, window, statusBarWindow, FormatFailureTip(failures).c_str());
}

void CreateChildren(HWND window, const CREATESTRUCTA* create) {
    job = static_cast<ConversionJob*>(create->lpCreateParams);
    std::memset(statusPartText, 0, sizeof statusPartText);  // a new window shows nothing yet
    ClearFailures(&failures);
    statusBarWindow = CreateWindowExA(WS_EX_CLIENTEDGE, STATUSCLASSNAMEA, "",
                                      WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_BOTTOM, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                      static_cast<HINSTANCE>(job->instance), nullptr);
    SetStatusBarParts();
    RECT bar = {};
    GetWindowRect(statusBarWindow, &bar);
    statusBarHeight = bar.bottom - bar.top;
    job->statusBar = statusBarWindow;
    job->failureSink = FailureSink{SendFailureToWindow, window};

    tooltipWindow = CreateTooltipControl(window, static_cast<HINSTANCE>(job->instance), TTS_ALWAYSTIP,
                                         kButtonTipWidthPx);
    SendMessageA(tooltipWindow, TTM_ACTIVATE, FALSE, 0);  // inactive while the tools are registered
    for (size_t i = 0; i < std::size(kControlRows); ++i) {
        CreateControlRow(kRowHandles[i], kControlRows[i], window, job, tooltipWindow);
    }
    SendMessageA(tooltipWindow, TTM_ACTIVATE, TRUE, 0);
    failureTipWindow = CreateFailureTip(window);  // its tool comes with the first failure

    SeedFolderBox(inputFolderControls[1], job->inputRoot);
    SeedFolderBox(outputFolderControls[1], job->outputRoot);
    SetFocus(window);
    RecordFrameSize(window);
}

void LayOutChildren(HWND window) {
    for (size_t i = 0; i < std::size(kControlRows); ++i) {
        LayoutControlRow(kRowHandles[i], kControlRows[i], window);
    }
    RECT client = {};
    GetClientRect(window, &client);
    MoveWindow(statusBarWindow, client.left, client.bottom - statusBarHeight, client.right - client.left,
               statusBarHeight, TRUE);
    SetStatusBarParts();
}

void LimitTracking(MINMAXINFO* limits) {
    limits->ptMinTrackSize.x = nonClientWidth;
    limits->ptMinTrackSize.y = windowHeight;
    // Before the frame is recorded (during creation) the height is free.
    if (windowHeight > 0) limits->ptMaxTrackSize.y = windowHeight;
}

void DrawWorkerPart(const DRAWITEMSTRUCT* item) {
    if (item->hwndItem != statusBarWindow || item->itemID != kStatusWorkerPart) return;
    SetBkMode(item->hDC, TRANSPARENT);
    // The colour follows the worker count now, not when the text was set.
    SetTextColor(item->hDC, activeWorkers.load() != 0 ? kRunningColour : kIdleColour);
    const char* text = statusPartText[kStatusWorkerPart];
    TextOutA(item->hDC, item->rcItem.left, item->rcItem.top + kStatusTextTop, text,
             static_cast<int>(std::strlen(text)));
}

// Only the worker part is drawn by the window; the tool sends no other.
void StoreStatusText(WPARAM part, const char* text) {
    if (part != kStatusWorkerPart) return;
    CopyText(statusPartText[part], sizeof statusPartText[part], text);
    SendMessageA(statusBarWindow, SB_SETTEXTA, part | SBT_OWNERDRAW, 0);
}

// Every close asks a run to stop, and the window (with the job, GDI+ and the
// status bar the worker uses) stays until the worker's last message says the
// run is over. The message loop goes on meanwhile, taking the worker's texts.
void Close(HWND window) {
    job->cancel.store(1);
    if (job->busy.load(std::memory_order_acquire) != 0) {
        closePending = true;
        return;
    }
    DestroyWindow(window);
}

// The worker posts its end after clearing busy. An end still queued from a
// run before the current one finds busy set again: that run's own end follows.
void CloseAfterTheRun(HWND window) {
    if (closePending && job->busy.load(std::memory_order_acquire) == 0) DestroyWindow(window);
}

}  // namespace

const char* StatusPartText(int part) { return statusPartText[part == kStatusWorkerPart ? 1 : 0]; }

bool IsClosePending() { return closePending; }

void ForgetFailures() {
    ClearFailures(&failures);
    RemoveWindowTool(failureTipWindow, GetParent(statusBarWindow), statusBarWindow);
}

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
            ShowFailure(window, *reinterpret_cast<const FailureRecord*>(lParam));
            return 1;
        case WM_APP_RUN_ENDED:
            CloseAfterTheRun(window);
            return 0;
        case WM_COMMAND:
            HandleCommand(window, job, LOWORD(wParam));
            return 0;
        case WM_DROPFILES:
            HandleDroppedFiles(window, job, reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_CLOSE:
            Close(window);
            return 1;
        case WM_DESTROY:
            if (job != nullptr) {
                job->statusBar = nullptr;
                job->failureSink = FailureSink{};
            }
            closePending = false;
            PostQuitMessage(0);
            return 0;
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
