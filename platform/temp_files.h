// The temporary files under way, so that an interrupt which ends the program
// can remove them first. A fixed table of slots and atomic flags: removing
// needs no lock and no allocation, and is safe in a signal handler.
#pragma once

#include <cstddef>

// One slot for each file being written at once; the command line writes at
// most one per thread.
constexpr size_t kMaxTempFilesUnderWay = 256;

// Notes path (the file exists or is about to); a slot number for
// ForgetTempFile, or -1 when every slot is taken (the file is then not
// removed by an interrupt).
int NoteTempFile(const char* path);
// The file has been renamed into place or removed; accepts -1.
void ForgetTempFile(int slot);

// Removes every noted file. Async-signal-safe: for a signal handler.
void RemoveTempFilesUnderWay();
