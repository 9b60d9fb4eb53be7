#include "app/cli_interrupt.h"

#include <csignal>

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
    interrupted.store(1);
    std::atomic<uint8_t>* cancel = cancelFlag.load();
    if (cancel != nullptr) cancel->store(1);
    // The Windows run-time has already reset the handler; do the same here so
    // that a second Ctrl-C ends the program on both systems.
    std::signal(signalNumber, SIG_DFL);
}

}  // namespace

void CatchInterrupts(std::atomic<uint8_t>* cancel) {
    cancelFlag.store(cancel);
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

void ReleaseInterrupts() { cancelFlag.store(nullptr); }

bool WasInterrupted() { return interrupted.load() != 0; }
