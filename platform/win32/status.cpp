// Status texts to the main window: the first part (and a failure's line) is
// the status bar's own text, the second goes to the window as WM_APP_STATUS.
// Both are synchronous, so the caller's buffer may go as soon as this returns.
// The end of a run is posted.
#include "platform/status.h"

#include "platform/win32/status.h"

void ShowStatusText(void* statusBar, const StatusSink& sink, int part, const char* text) {
    if (sink.callback != nullptr) {
        sink.callback(sink.context, part, text);
        return;
    }
    HWND bar = static_cast<HWND>(statusBar);
    if (bar == nullptr) return;
    if (part == kStatusWorkerPart) {
        SendMessageA(GetParent(bar), WM_APP_STATUS, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
    } else {
        // A failure's line (a job without a failure sink) shows where the
        // file under way did, so the window sees each as it happens.
        SetWindowTextA(bar, text);
    }
}

void AnnounceRunEnded(void* statusBar) {
    // Once the window has gone its status bar has no parent: nobody waits.
    HWND window = GetParent(static_cast<HWND>(statusBar));
    if (window != nullptr) PostMessageA(window, WM_APP_RUN_ENDED, 0, 0);
}
