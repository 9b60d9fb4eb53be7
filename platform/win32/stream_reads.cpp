// The C library's read of the descriptor: a pipe's read returns what it
// holds. A read that waits is not woken by a console event, which arrives
// on a thread of its own; the cancel flag is looked at between reads.
#include "platform/stream_reads.h"

#include <io.h>

#include <climits>

FILE* OpenStreamToRead(const char* path) { return std::fopen(path, "rb"); }

long ReadStreamBytes(FILE* file, char* buffer, size_t size, const std::atomic<uint8_t>& cancel) {
    if (cancel.load(std::memory_order_relaxed) != 0) return 0;
    const unsigned count = size < INT_MAX ? static_cast<unsigned>(size) : INT_MAX;
    return _read(_fileno(file), buffer, count);
}
