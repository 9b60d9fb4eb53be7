// The temporary files under way, so that a signal which ends the program
// can remove them first. A fixed table of slots and atomic flags: removing
// needs no lock and no allocation, and is safe in a signal handler.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/files.h"

// One slot for each file being written at once; the command line writes at
// most one per thread.
constexpr size_t kMaxTempFilesUnderWay = 256;

// CreateTempFileBeside, and the file noted, as one step that
// RemoveTempFilesUnderWay never splits: when it looks, a file is noted or
// not yet made, and none is made after it. *slot is for ForgetTempFile, -1
// when every slot is taken (the file is then not removed). Null, nothing
// noted and why in *error, when no file can be made or the removal has
// begun (ECANCELED).
FILE* CreateNotedTempFile(const char* targetPath, char* tempPath, size_t tempPathSize, int* slot, FileError* error);
// The same for a temporary file in an open output folder; tempName gets its
// bare name.
FILE* CreateNotedTempFileIn(const OutputFolder& folder, char* tempName, size_t tempNameSize, int* slot,
                            FileError* error);
// The file has been renamed into place or removed; accepts -1.
void ForgetTempFile(int slot);

// Removes every noted file, waiting for any that another thread is making,
// and lets no new one be made: for the end of the program.
// Async-signal-safe: for a signal handler.
void RemoveTempFilesUnderWay();
