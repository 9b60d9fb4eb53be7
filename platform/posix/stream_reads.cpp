// poll() with a short timeout between looks at the cancel flag: the read
// itself never waits, and a signal's EINTR is only another look. A FIFO is
// opened without blocking, so that poll waits for its first writer too:
// Linux reports no hang-up before a writer has come and gone.
#include "platform/stream_reads.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// How long one wait lasts before the cancel flag is looked at again.
constexpr int kCancelLookMs = 20;

}  // namespace

FILE* OpenStreamToRead(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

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
