// Detached threads from the run-time library, which sets up its per-thread
// state for the routine and closes the thread's handle when it returns.
#include "platform/threads.h"

#include <process.h>

#include <cstdint>

bool StartDetachedThread(ThreadRoutine routine, void* argument) {
    return _beginthread(routine, 0, argument) != static_cast<uintptr_t>(-1);
}
