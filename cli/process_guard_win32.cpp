#include "cli/process_guard.h"

// Nothing to do in the Windows build. A file's handle is never a standard
// one: the run-time keeps its descriptors 0, 1 and 2 for the standard
// streams even when the program starts without standard handles (they are
// open on no handle then, writes to them fail and are dropped), so a file
// opened later never takes one. Its run-time raises no signal for a closed
// pipe or a size limit (the write fails), and it has no other signal that
// a user sends; Ctrl-C and the console's events are interrupt.h's.
bool GuardProcess() { return true; }
