#include "cli/process_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "cli/error_line.h"
#include "platform/temp_files.h"

namespace {

// A write the system answers with a signal: ignored, the write fails with
// its error (EPIPE, EFBIG) and the run treats it as any failed write: the
// icon is reported as not written, progress on a gone stdout stops.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Signals that end the program by default and that a user, a shell or a
// scheduler may send (SIGINT, SIGTERM and SIGHUP ask the run to stop, and
// are interrupt.h's): the program still ends as the signal would end it,
// but without leaving the temporary files under way.
constexpr int kEndingSignals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF};

extern "C" void EndWithoutTempFiles(int signalNumber) {
    RemoveTempFilesUnderWay();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);  // delivered as the handler returns
}

bool IsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

// The contrary mode, as careful Unix tools open it: the descriptor is taken,
// while a read of stdin or a write to stdout or stderr still fails as on a
// closed one (a list read from a closed stdin is an error, not an empty
// list). open() takes the lowest free descriptor: with the ones below it
// open, that is this one.
bool OpenOnNullDevice(int descriptor) {
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened == descriptor) return true;
    if (opened >= 0) close(opened);
    return false;
}

// A signal ignored when the program started stays ignored: a shell starts
// background jobs so, and nohup does.
void CatchUnlessIgnored(int signalNumber, void (*handler)(int)) {
    struct sigaction current = {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    std::signal(signalNumber, handler);
}

}  // namespace

bool GuardProcess() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (IsOpen(descriptor) || OpenOnNullDevice(descriptor)) continue;
        // Reaches a stderr that is open; no file was opened in its place.
        PrintErrorLine("cannot open /dev/null for a closed standard descriptor");
        return false;
    }
    for (const int signalNumber : kIgnoredSignals) std::signal(signalNumber, SIG_IGN);
    for (const int signalNumber : kEndingSignals) CatchUnlessIgnored(signalNumber, EndWithoutTempFiles);
    return true;
}
