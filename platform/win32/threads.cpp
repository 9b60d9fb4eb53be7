// Detached threads from the run-time library, which sets up its per-thread
// state for the routine and closes the thread's handle when it returns.
#include "platform/threads.h"

#include <process.h>
#include <windows.h>

#include <cstdint>
#include <cxxabi.h>

namespace {

// A thread's thread_local objects are destroyed, and its emulated TLS (all
// that mingw-w64's GCC has) freed, by two winpthreads keys that run at the
// thread's exit in the order they were made. Left alone, the TLS key comes
// first (the first thread_local is reached before its destructor is
// registered), so that a thread with two such objects destroys freed
// memory and the process dies. Registering a destructor before any
// thread_local is reached makes the destructors' key first.
void NothingToDestroy(void*) {}
struct DestructorsBeforeStorage {
    DestructorsBeforeStorage() { __cxxabiv1::__cxa_thread_atexit(NothingToDestroy, nullptr, nullptr); }
};
const DestructorsBeforeStorage destructorsBeforeStorage;

}  // namespace

bool StartDetachedThread(ThreadRoutine routine, void* argument) {
    return _beginthread(routine, 0, argument) != static_cast<uintptr_t>(-1);
}

// The mask covers the process's processor group, which is all of them below
// 64 processors.
int CountUsableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
}

// The run-time calls signal handlers on a thread the system starts for the
// console's event, never on one of ours.
void HoldSignals() {}
void ReleaseSignals() {}
