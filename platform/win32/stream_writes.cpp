// The C library's writes, flushed at once. A console or a pipe of Windows
// offers no poll of its room: a write there waits as the system's does.
#include "platform/stream_writes.h"

void WatchStopForWrites(const std::atomic<uint8_t>*) {}

bool WriteStreamBytes(FILE* file, const char* data, size_t size) {
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fflush(file) == 0 && written;
}
