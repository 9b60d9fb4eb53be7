// Status texts to the main window: the first part is the status bar's own
// text, the second goes to the window as WM_APP_STATUS. Both are synchronous,
// so the caller's buffer may go as soon as this returns.
#include "platform/status.h"

#include "platform/status_win32.h"

void ShowStatusText(void* statusBar, const StatusSink& sink, int part, const char* text) {
    if (sink.callback != nullptr) {
        sink.callback(sink.context, part, text);
        return;
    }
    HWND bar = static_cast<HWND>(statusBar);
    if (bar == nullptr) return;
    if (part == kStatusFilePart) {
        SetWindowTextA(bar, text);
    } else if (part == kStatusWorkerPart) {
        SendMessageA(GetParent(bar), WM_APP_STATUS, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
    }
    // Failures have no place on the status bar; the window counts them itself.
}
