// poll() with a short timeout between looks at the cancel flag: the read
// itself never waits, and a signal's EINTR is only another look.
#include "platform/stream_reads.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// How long one wait lasts before the cancel flag is looked at again.
constexpr int kCancelLookMs = 20;

}  // namespace

long ReadStreamBytes(FILE* file, char* buffer, size_t size, const std::atomic<uint8_t>& cancel) {
    const int fd = fileno(file);
    while (cancel.load(std::memory_order_relaxed) == 0) {
        pollfd ready = {fd, POLLIN, 0};
        const int polled = poll(&ready, 1, kCancelLookMs);
        if (polled < 0 && errno != EINTR) return -1;
        if (polled <= 0) continue;
        const ssize_t got = read(fd, buffer, size);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR && errno != EAGAIN) return -1;
    }
    return 0;
}
