#include "cli/interrupt.h"

#include <csignal>

#include "platform/temp_files.h"

namespace {

// Only lock-free atomics may be touched from a signal handler.
static_assert(std::atomic<uint8_t>::is_always_lock_free, "the cancel flag must be lock-free");
static_assert(std::atomic<std::atomic<uint8_t>*>::is_always_lock_free, "the flag's address must be lock-free");

// Written by the main thread before the handlers are installed and after the
// run; read by the handler (which the Windows run-time calls on a thread of
// its own).
std::atomic<std::atomic<uint8_t>*> cancelFlag{nullptr};
std::atomic<uint8_t> interrupted{0};

extern "C" void OnInterrupt(int signalNumber) {
    if (interrupted.exchange(1) != 0) {
        // The second: the icons under way are given up, their temporary
        // files removed, and the program ends as the signal would end it.
        RemoveTempFilesUnderWay();
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    std::atomic<uint8_t>* cancel = cancelFlag.load();
    if (cancel != nullptr) cancel->store(1);
    // The Windows run-time resets the handler before it calls it; the second
    // interrupt must find it again.
    std::signal(signalNumber, OnInterrupt);
}

}  // namespace

void CatchInterrupts(std::atomic<uint8_t>* cancel) {
    cancelFlag.store(cancel);
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

void ReleaseInterrupts() { cancelFlag.store(nullptr); }

bool WasInterrupted() { return interrupted.load() != 0; }
