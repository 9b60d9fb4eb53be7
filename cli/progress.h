// What tilemint-cli tells its user while it runs: one redrawn progress line
// on a terminal, one line per file otherwise, nothing with --quiet; the
// failures on stderr in every case; a summary at the end. Progress and the
// summary go to stdout, so that stderr carries nothing but errors; a stdout
// that can no longer be written gets nothing more, and the run goes on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "convert/failures.h"
#include "platform/paths.h"

enum class ProgressStyle {
    kBar,    // stdout is a terminal: one line redrawn with \r
    kLines,  // "[12/40] path" per file
    kQuiet,  // nothing but errors
};

// kAbandoned: its decode was given up when the run was stopped; it counts
// among the files not done.
enum class FileOutcome { kConverted, kFailed, kSkipped, kAbandoned };

// Shared by the worker threads; every field behind lock.
struct CliReporter {
    std::mutex lock;
    ProgressStyle style = ProgressStyle::kLines;
    int columns = 80;  // of the terminal, for the bar
    size_t total = 0;
    size_t done = 0;
    int32_t converted = 0;
    int32_t failed = 0;  // also the failures found while planning
    int32_t skipped = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw;
    bool barShown = false;        // the bar holds the line: clear it before an error
    std::string current;          // the file begun last, quoted for the line
};

// The style for these options and this stdout, and the terminal's width.
void SetUpReporter(CliReporter* reporter, bool quiet);

// A FailureFn, context the CliReporter: prints the record's line to stderr
// as "tilemint-cli: path: reason".
void ReportFailure(void* context, const FailureRecord& record);

// Paths are shown as QuotedForLine gives them.
void NoteFileBegun(CliReporter* reporter, const char* path);
void NoteFileDone(CliReporter* reporter, const char* path, FileOutcome outcome);

// Ends the bar's line and prints "converted N, failed N, skipped N, S s".
void PrintSummary(CliReporter* reporter);

// The bar's text: "[done/total] rate files/s path", at most columns - 1
// bytes so that the terminal never wraps it; a path that does not fit keeps
// its end, behind "...". Pure, for tests.
void FormatProgressLine(size_t done, size_t total, double filesPerSecond, const char* path, int columns, char* out,
                        size_t outSize);
