// The interrupts of the Windows build are the console's events: Ctrl-C and
// Ctrl-Break, and the close of its window, the user's logoff and the
// system's shutdown, each taken as Ctrl-C.
#include <windows.h>

#include <csignal>

#include "cli/interrupt.h"

namespace {

// On a thread that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    // A later one goes on to the system's own handler, which ends the process.
    if (!NoteInterrupt(128 + SIGINT)) return FALSE;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process as soon as this returns (and at the
        // latest some seconds after the event): wait here for the run to
        // end, which ends the process, so that it still cleans up.
        Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

void InstallInterruptHandlers() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
