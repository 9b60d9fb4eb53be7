// The body of a run's worker thread: announce the worker, make the output
// root, walk and convert the input tree, show the count, announce the end,
// clear busy and tell the observer that the run has ended. The start command
// fills the job and starts it; nothing joins it.
#pragma once

#include <atomic>
#include <cstdint>

#include "batch/conversion_job.h"
#include "platform/threads.h"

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

// MakeOutputRoot for folder, then a trial: a temporary file made in it as
// an icon's is, and removed. False, with one failure recorded for the folder
// ("cannot write" and the system's words: "not a directory", "read-only file
// system"), when it cannot take an icon: every file would fail alike, and
// none is decoded. A folder too long for an icon's path is left to each
// file's "path too long"; a run stopped meanwhile records nothing.
bool PrepareOutputFolder(ConversionJob* job, char* folder);

using ThreadStarter = bool (*)(ThreadRoutine routine, void* argument);

// The start command's last steps, in the order the worker relies on: with
// both roots set, the run's counts and flags are reset, the observer hears
// that the run began, and ConversionThread is started through start. When no thread can be started, busy is cleared again
// and the run records "cannot start the conversion thread", so that the next
// start works and the user learns why nothing ran. False when no run began.
bool BeginRun(ConversionJob* job, ThreadStarter start);

// The closing text of a run into text: "変換=%d", " 失敗=%d" behind it when
// any file failed and " 中止" last when the run was asked to stop, so that
// neither a run with failures nor a stopped one reads as a clean, whole one.
void FormatClosingText(const ConversionJob* job, char* text, size_t textSize);
