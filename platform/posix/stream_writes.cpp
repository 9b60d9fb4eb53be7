// poll() before each write of a pipe, a terminal or a socket, with a short
// timeout between looks at the stop; each write is no larger than what
// POLLOUT promises room for (PIPE_BUF for a pipe, whose writes that size
// are also whole; WAKEUP_CHARS for a terminal), so that it never blocks.
// A regular file takes every write at once.
#include "platform/stream_writes.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

// How long one wait lasts before the stop is looked at again.
constexpr int kStopLookMs = 20;
// What a terminal or a socket that polls writable takes at least: Linux's
// WAKEUP_CHARS.
constexpr size_t kSmallestRoom = 256;

using Clock = std::chrono::steady_clock;

std::atomic<const std::atomic<uint8_t>*> watchedStop{nullptr};
// The first moment a write waited after the stop, in steady ticks; 0: none
// yet. Once writes have waited kWriteWaitAfterStopMs since, none waits.
std::atomic<Clock::rep> firstWaitAfterStop{0};

bool Stopped() {
    const std::atomic<uint8_t>* stop = watchedStop.load();
    return stop != nullptr && stop->load(std::memory_order_relaxed) != 0;
}

// Whether a write that has no room now may wait a while longer.
bool MayWaitLonger() {
    if (!Stopped()) return true;
    const Clock::rep now = Clock::now().time_since_epoch().count();
    Clock::rep first = 0;
    firstWaitAfterStop.compare_exchange_strong(first, now);
    if (first == 0) first = now;
    return Clock::duration(now - first) < std::chrono::milliseconds(kWriteWaitAfterStopMs);
}

// Waits until fd has room, while it may. False when it may not wait longer
// or poll fails.
bool WaitForRoom(int fd) {
    for (;;) {
        pollfd ready = {fd, POLLOUT, 0};
        const int polled = poll(&ready, 1, kStopLookMs);
        if (polled > 0) return true;  // room, or an error that the write then reports
        if (polled < 0 && errno != EINTR) return false;
        if (!MayWaitLonger()) {
            errno = EAGAIN;
            return false;
        }
    }
}

size_t StepBytes(int fd) {
    struct stat status = {};
    if (fstat(fd, &status) != 0 || S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) return SIZE_MAX;
    return S_ISFIFO(status.st_mode) ? PIPE_BUF : kSmallestRoom;
}

}  // namespace

void WatchStopForWrites(const std::atomic<uint8_t>* stop) {
    watchedStop.store(stop);
    firstWaitAfterStop.store(0);
}

bool WriteStreamBytes(FILE* file, const char* data, size_t size) {
    const int fd = fileno(file);
    const size_t step = StepBytes(fd);
    while (size > 0) {
        if (step != SIZE_MAX && !WaitForRoom(fd)) return false;
        const ssize_t written = write(fd, data, size < step ? size : step);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
