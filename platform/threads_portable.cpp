#include <pthread.h>

#include <memory>

#include "platform/threads.h"

namespace {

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
