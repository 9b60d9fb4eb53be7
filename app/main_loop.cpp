#include "app/main_loop.h"

#include <windows.h>

#include "window/main_window_win32.h"

namespace {

// Every message is offered to the dialog keyboard interface first: Tab
// between the folder boxes, Esc as the exit command.
int RunMessageLoop(HWND window) {
    MSG message = {};
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got == -1) return kExitNoWindow;
        if (IsDialogMessageA(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

int RunMainWindow(ConversionJob* job) {
    if (!RegisterMainWindowClass(static_cast<HINSTANCE>(job->instance))) return kExitNoWindow;
    HWND window = CreateMainWindow(job);
    if (window == nullptr) return kExitNoWindow;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return RunMessageLoop(window);
}
