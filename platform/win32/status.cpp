// Status texts to the main window: the first part (and a failure) is the
// status bar's own text, the second goes to the window as WM_APP_STATUS.
// Both are synchronous, so the caller's buffer may go as soon as this returns.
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
        // A failure ("path: reason") shows where the file under way did, so
        // the window sees each as it happens.
        SetWindowTextA(bar, text);
    }
}
