// The body of a run's worker thread: announce the worker, make the output
// root, walk and convert the input tree, show the count, announce the end and
// clear busy. The start command fills the job and starts it; nothing waits
// for it.
#pragma once

#include <atomic>
#include <cstdint>

struct ConversionJob;

// Running workers: changed only by atomic increment and decrement, on the
// worker thread; read without a lock by the progress display.
extern std::atomic<int32_t> activeWorkers;

// Thread routine; argument is the ConversionJob*.
void ConversionThread(void* argument);

// False, with one failure recorded for the whole run ("imaging not
// available" alone), when the imaging services did not start: every file
// would fail alike, and is not tried.
bool ImagingReadyForRun(ConversionJob* job);

// Makes the output root with every missing parent: a trailing separator is
// added for the creation and removed again (a root keeps its own). An output
// root that leaves no room for the separator is not created: no file below
// it would fit in a path either.
void MakeOutputRoot(char* outputRoot);
