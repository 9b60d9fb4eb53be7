// Reading a stream that may wait for its writer (a pipe, a FIFO whose
// writer stays open, a terminal) so that a cancel set meanwhile, by a signal
// handler that can wake no one, is seen within a moment. Nothing here knows
// what the bytes are.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Opens the file at path for ReadStreamBytes without waiting: a FIFO that
// no writer has opened yet is waited for there, with the cancel in view,
// not in the open. Null, errno set, when it cannot be opened.
FILE* OpenStreamToRead(const char* path);

// Reads what the stream has, up to size bytes, into buffer, waiting for at
// least one: the count; 0 at its end or once cancel is set; below 0 when
// reading fails. Reads the descriptor itself: the stream's own buffer is
// never used, so a stream is read by this alone.
long ReadStreamBytes(FILE* file, char* buffer, size_t size, const std::atomic<uint8_t>& cancel);
