// What tilemint-cli tells its user while it runs: one redrawn progress line
// on a terminal, one line per file otherwise, nothing with --quiet; the
// failures on stderr in every case; a summary at the end; and the report's
// object of every file, when a report is asked for. Progress and the summary
// go to stdout, so that stderr carries nothing but errors, or to stderr when
// the report takes stdout (--report -); a stream that can no longer be
// written gets nothing more, and the run goes on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "cli/estimate.h"
#include "cli/report.h"
#include "convert/failures.h"

enum class ProgressStyle {
    kBar,    // stdout is a terminal: one line redrawn with \r
    kLines,  // "[12/40] path" per file
    kQuiet,  // nothing but errors
};

// Shared by the worker threads; every field behind lock.
struct CliReporter {
    std::mutex lock;
    ProgressStyle style = ProgressStyle::kLines;
    FILE* out = stdout;  // progress and the summary: stderr when the report is on stdout
    int columns = 80;  // of the terminal when the bar was last drawn
    size_t total = 0;
    size_t done = 0;
    int32_t converted = 0;
    int32_t failed = 0;  // also the failures found while planning
    int32_t skipped = 0;
    int32_t deleted = 0;
    bool dryRun = false;    // lines tell what the run would do, and so does the summary
    bool deleting = false;  // --delete: the summary counts the deletions
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw;
    bool barShown = false;        // the bar holds the line: clear it before an error
    std::string current;          // the file begun last, quoted for the line
    RunEstimate estimate;
    FILE* report = nullptr;       // --report, or null
    std::string reportPath;
    bool reportFailed = false;    // a line could not be written: said once, and the exit code says so
};

// The style for these options and the stream that progress goes to
// (reporter->out, set before): a dry run's lines are its output, never a bar.
void SetUpReporter(CliReporter* reporter, bool quiet, bool dryRun, bool deleting);

// A FailureFn, context the CliReporter, for what is found outside a file's
// conversion: the record's line on stderr as "tilemint-cli: path: reason",
// and its object in the report.
void ReportFailure(void* context, const FailureRecord& record);

// The stderr line alone, for a record of a file under way, whose object the
// report gets when the file is done.
void PrintFailureLine(CliReporter* reporter, const FailureRecord& record);

// The run's files, their bytes and the threads that convert them.
void StartProgress(CliReporter* reporter, size_t files, uint64_t totalBytes, size_t threads);

// thread counts from 0. Paths are shown as QuotedForLine gives them.
void NoteFileBegun(CliReporter* reporter, size_t thread, const char* path, uint64_t bytes);
void NoteFileDone(CliReporter* reporter, size_t thread, const char* path, const ReportEntry& entry);

// A file or folder that --delete removed (or, planned, would remove), or
// failed to: counted, reported, and off a terminal a line "deleted path".
void NoteDeletion(CliReporter* reporter, const char* path, const ReportEntry& entry);

// What a dry run says of a step: "convert path", "skip path: up to date",
// "delete path: picture gone".
std::string FormatPlannedLine(const char* path, const ReportEntry& entry);

// Ends the bar's line, drawn once more over whatever the terminal echoed
// there (a ^C), and prints "converted N, failed N, skipped N, S s" (with
// "deleted N" before the time under --delete), or for a dry run "dry run:
// convert N, skip N, delete N, failed N".
void PrintSummary(CliReporter* reporter);

struct ProgressFigures {
    size_t done = 0;
    size_t total = 0;
    double filesPerSecond = 0;
    double secondsLeft = -1;  // below 0: not known yet, and no ETA shown
};

// The terminal's echo of ^C lands behind the bar: the bar leaves it room, so
// that neither wraps the line.
constexpr int kEchoCells = 2;

// The bar's text, "[####>     ]  47%  1234/2610  38.1 files/s  ETA 0:36
// ...2019/IMG_0042.jpg", in at most columns - 1 - kEchoCells cells (so that
// the terminal never wraps it): the bar takes part of the room beside the
// figures, and the path what is left, its tail behind "..." when cut at a
// whole character. Pure, for tests.
std::string FormatProgressLine(const ProgressFigures& figures, const char* path, int columns);

// Seconds as "m:ss", or "h:mm:ss" from an hour on, rounded up.
std::string FormatSecondsLeft(double seconds);
