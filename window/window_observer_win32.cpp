#include "window/window_observer_win32.h"

namespace {

void ShowTextInWindow(void* statusBar, int part, const char* text) {
    HWND bar = static_cast<HWND>(statusBar);
    if (part == kStatusWorkerPart) {
        SendMessageA(GetParent(bar), WM_APP_STATUS, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
    } else {
        SetWindowTextA(bar, text);
    }
}

// Each failure reaches the window thread as its texts do, synchronously, so
// the record need only live for the call.
void SendFailureToWindow(void* statusBar, const FailureRecord& record) {
    SendMessageA(GetParent(static_cast<HWND>(statusBar)), WM_APP_FAILURE, 0, reinterpret_cast<LPARAM>(&record));
}

void SendRunBegan(void* statusBar) { SendMessageA(GetParent(static_cast<HWND>(statusBar)), WM_APP_RUN_BEGAN, 0, 0); }

void PostRunEnded(void* statusBar) {
    // Once the window has gone its status bar has no parent: nobody waits.
    HWND window = GetParent(static_cast<HWND>(statusBar));
    if (window != nullptr) PostMessageA(window, WM_APP_RUN_ENDED, 0, 0);
}

}  // namespace

RunObserver WindowObserver(HWND statusBar) {
    RunObserver observer;
    observer.showText = ShowTextInWindow;
    observer.recordFailure = SendFailureToWindow;
    observer.runEnded = PostRunEnded;
    observer.runBegan = SendRunBegan;
    observer.context = statusBar;
    return observer;
}
