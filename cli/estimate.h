// The time a tilemint-cli run has left, from bytes rather than files: the
// largest files are handed out first, so the files still to come are the
// quicker ones. The seconds each thread spent per input byte on the files it
// converted lately give the rate. Nothing here reads a clock or draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// The files that set the rate: those finished in the last this many
// seconds, but never fewer than one per thread.
constexpr double kRateWindowSeconds = 10.0;

struct FileUnderWay {
    uint64_t bytes = 0;
    double startSeconds = -1;  // below 0: the thread has no file
};

struct ConvertedFile {
    double finishSeconds = 0;
    uint64_t bytes = 0;
    double seconds = 0;  // that its conversion took
};

// Times are seconds since the run began, as the caller counts them.
struct RunEstimate {
    uint64_t bytesNotBegun = 0;
    std::vector<FileUnderWay> underWay;  // one for each thread
    std::deque<ConvertedFile> recent;    // oldest first
};

void StartEstimate(RunEstimate* estimate, uint64_t totalBytes, size_t threads);

// thread counts from 0, below the threads given to StartEstimate.
void NoteBegun(RunEstimate* estimate, size_t thread, uint64_t bytes, double nowSeconds);
// Only converted files set the rate: a failed one may end at its first bytes
// and a skipped one costs nothing.
void NoteFinished(RunEstimate* estimate, size_t thread, bool converted, double nowSeconds);

// Seconds left, or below 0 while no converted file has given a rate: the
// files not begun shared among the threads, and each file under way for what
// its size leaves of it; never less than the longest of those alone.
double SecondsLeft(const RunEstimate& estimate, double nowSeconds);
