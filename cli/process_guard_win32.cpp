#include "cli/process_guard.h"

#include <windows.h>

#include <cstdlib>

namespace {

// The console's output code page as the user had it; 0 while untouched.
UINT usersConsoleCodePage = 0;

void GiveBackConsoleCodePage() {
    if (usersConsoleCodePage != 0) SetConsoleOutputCP(usersConsoleCodePage);
}

}  // namespace

// A file's handle is never a standard one: the run-time keeps its
// descriptors 0, 1 and 2 for the standard streams even when the program
// starts without standard handles (they are open on no handle then, writes
// to them fail and are dropped), so a file opened later never takes one. Its
// run-time raises no signal for a closed pipe or a size limit (the write
// fails), and it has no other signal that a user sends; Ctrl-C and the
// console's events are interrupt.h's. What is left: where the program's
// code page is UTF-8 (its manifest), a console shows its texts as characters
// only with UTF-8 as its output code page too, which it has for the run.
bool GuardProcess() {
    const UINT console = GetConsoleOutputCP();  // 0 without a console
    if (GetACP() == CP_UTF8 && console != 0 && console != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        usersConsoleCodePage = console;
        std::atexit(GiveBackConsoleCodePage);
    }
    return true;
}
