// Writing to a stream whose reader may stop reading (a pipe into a program
// that sleeps, a terminal held by Ctrl-S), so that no write holds a stop:
// once the flag that WatchStopForWrites names is set, a write waits for room
// for a moment only, and after one has given up, none waits at all. Until
// then a write waits as long as its reader does, as any program's would.
// Nothing here knows what the bytes are.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// How long the writes that find no room wait in all once the stop is set:
// a reader that is only slow (jq, less) still gets what the run tells after
// the signal, and the run still ends within its two seconds.
constexpr int kWriteWaitAfterStopMs = 500;

// The stop that writes keep in view from now on (null: none). The main
// thread sets it before the workers start and leaves it while they may run.
void WatchStopForWrites(const std::atomic<uint8_t>* stop);

// Writes size bytes of data to the stream's descriptor (the stream's own
// buffer is never used, so a stream is written by this alone); false when
// the system refuses them (errno says why) or, after the stop, the reader
// took too long (errno EAGAIN): the rest is then lost.
bool WriteStreamBytes(FILE* file, const char* data, size_t size);
inline bool WriteStreamText(FILE* file, const std::string& text) {
    return WriteStreamBytes(file, text.data(), text.size());
}
