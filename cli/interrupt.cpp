#include "cli/interrupt.h"

#include "platform/temp_files.h"

namespace {

// Only lock-free atomics may be touched from a signal handler.
static_assert(std::atomic<uint8_t>::is_always_lock_free, "the cancel flag must be lock-free");
static_assert(std::atomic<std::atomic<uint8_t>*>::is_always_lock_free, "the flag's address must be lock-free");
static_assert(std::atomic<int>::is_always_lock_free, "the exit code must be lock-free");

// Written by the main thread before the handlers are installed and after the
// run; read by the handlers, which may run on any thread (on Windows on one
// of the system's own).
std::atomic<std::atomic<uint8_t>*> cancelFlag{nullptr};
std::atomic<int> firstExitCode{0};  // 0 until the first interrupt

}  // namespace

bool NoteInterrupt(int exitCode) {
    int none = 0;
    if (!firstExitCode.compare_exchange_strong(none, exitCode)) {
        RemoveTempFilesUnderWay();
        return false;
    }
    std::atomic<uint8_t>* cancel = cancelFlag.load();
    if (cancel != nullptr) cancel->store(1);
    return true;
}

void CatchInterrupts(std::atomic<uint8_t>* cancel) {
    cancelFlag.store(cancel);
    InstallInterruptHandlers();
}

void ReleaseInterrupts() { cancelFlag.store(nullptr); }

bool WasInterrupted() { return firstExitCode.load() != 0; }

int InterruptExitCode() { return firstExitCode.load(); }
