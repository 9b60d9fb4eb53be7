// The interrupts of the portable build are signals.
#include <csignal>

#include "cli/interrupt.h"

namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterruptSignal(int signalNumber) {
    if (NoteInterrupt(128 + signalNumber)) return;
    // Raised again as it came, once this handler returns: the program ends
    // as the signal ends it.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

void InstallInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // reads and writes under way go on
    for (const int signalNumber : kInterruptSignals) sigaction(signalNumber, &action, nullptr);
}
