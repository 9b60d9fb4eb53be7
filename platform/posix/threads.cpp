// Detached POSIX threads, and the processors this process may run on (its
// affinity mask, not the machine's count).
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cerrno>
#include <memory>
#include <thread>

#include "platform/threads.h"

namespace {

// The calling thread's mask before HoldSignals.
thread_local sigset_t maskBeforeHold;

struct ThreadStart {
    ThreadRoutine routine;
    void* argument;
};

void* RunThread(void* start) {
    const std::unique_ptr<ThreadStart> owned(static_cast<ThreadStart*>(start));
    owned->routine(owned->argument);
    return nullptr;
}

}  // namespace

// pthreads rather than std::thread: no exception when no thread can be had.
bool StartDetachedThread(ThreadRoutine routine, void* argument) {
    auto start = std::make_unique<ThreadStart>(ThreadStart{routine, argument});
    pthread_t thread;
    if (pthread_create(&thread, nullptr, RunThread, start.get()) != 0) return false;
    static_cast<void>(start.release());  // RunThread owns it now
    pthread_detach(thread);
    return true;
}

int CountUsableProcessors() {
    // Sets larger than the default 1024 processors are tried too: the call
    // refuses a set smaller than the kernel's.
    for (size_t processors = CPU_SETSIZE; processors <= 65536; processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (set == nullptr) break;
        const size_t bytes = CPU_ALLOC_SIZE(processors);
        const bool known = sched_getaffinity(0, bytes, set) == 0;
        const int count = known ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (known) return count > 0 ? count : 1;
        if (errno != EINVAL) break;
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? static_cast<int>(machine) : 1;
}

void HoldSignals() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &maskBeforeHold);
}

void ReleaseSignals() { pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr); }
