// What tilemint-cli tells its user while it runs: one redrawn progress line
// on a terminal, one line per file otherwise, nothing with --quiet; the
// failures on stderr in every case; a summary of the run's counts at the
// end; and the report's object of every file, when a report is asked for.
// Progress and the summary go to stdout, so that stderr carries nothing but
// errors (and the notes of files converted all the same), or to stderr when
// the report takes stdout (--report -); a stream that can no longer be
// written gets nothing more, and the run goes on. The counts are the jobs';
// nothing here counts outcomes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "batch/conversion_job.h"
#include "cli/estimate.h"
#include "cli/progress.h"
#include "cli/report.h"

enum class ProgressStyle {
    kBar,    // stdout is a terminal: one line redrawn with \r
    kLines,  // "[12/40] path" per file
    kQuiet,  // nothing but errors
};

// Shared by the worker threads; every field behind lock.
struct CliReporter {
    std::mutex lock;
    ProgressStyle style = ProgressStyle::kLines;
    bool quiet = false;  // --quiet: the lines of files passed over are left out too
    bool verbose = false;  // --verbose: a file skipped gets its line too
    FILE* out = stdout;     // progress and the summary: stderr when the report is on stdout
    bool dryRun = false;    // lines tell what the run would do, and so does the summary
    bool deleting = false;  // --delete: the summary tells the deletions
    // Every file the run handles, those passed over before it began among
    // them: they are through from the start.
    size_t total = 0;
    size_t done = 0;  // files through, for the bar; an interrupted one is not
    size_t passedOver = 0;  // of total and done: the files passed over before the run
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw;
    bool barShown = false;  // the bar holds the line: clear it before an error
    bool erases = true;     // the terminal takes the control sequence that blanks a row
    DrawnLine drawn;        // what the bar's last drawing left
    std::string current;    // the file begun last, quoted for the line
    RunEstimate estimate;
    ReportFile report;  // --report, or none
    // Of each thread, the entry of its file under way (its path, icon and
    // size), for a run that ends without waiting for it.
    std::vector<ReportEntry> underWay;
    std::vector<uint8_t> busy;  // 1: underWay of that thread is a file begun
    bool sealed = false;        // the run has ended without its threads: they are heard no more
};

// The style for these options and the stream that progress goes to
// (reporter->out, set before): a dry run's lines are its output, never a bar.
// Its lines, and the lines off a terminal, tell what changes (a file
// converted, deleted or failed); with verbose what is skipped as well.
void SetUpReporter(CliReporter* reporter, bool quiet, bool verbose, bool dryRun, bool deleting);

// The run's observer, for what is found outside a file's conversion: each
// record's line on stderr as "tilemint-cli: path: reason", and its object in
// the report.
RunObserver ReporterObserver(CliReporter* reporter);

// The stderr line alone, for a record of a file under way, whose object the
// report gets when the file is done.
void PrintFailureLine(CliReporter* reporter, const FailureRecord& record);
// A note's line on stderr, "tilemint-cli: path: text", also under --quiet:
// what a run does not do for a file is never silent.
void PrintNoteLine(CliReporter* reporter, const FileNote& note);

// The run's files, as the estimate knows them, and the threads that convert
// them; the files passed over already count in the total too.
void StartProgress(CliReporter* reporter, const std::vector<EstimatedFile>& files, size_t threads);

// thread counts from 0. Paths are shown as QuotedForLine gives them; begun
// is the file's entry as far as it is known before it is converted, file
// what the estimate knows of it.
void NoteFileBegun(CliReporter* reporter, size_t thread, const char* path, const ReportEntry& begun,
                   const EstimatedFile& file);
void NoteFileDone(CliReporter* reporter, size_t thread, const char* path, const ReportEntry& entry);

// For a run that ends while threads are still in their files (a library
// call that cannot be abandoned, a read that waits): each file under way gets
// its object, skipped as "interrupted", and nothing the threads tell from
// now on is printed or reported. The count of those files.
size_t AbandonFilesUnderWay(CliReporter* reporter);

// A file or folder that --delete removed (or, planned, would remove), or
// failed to: reported, and off a terminal a line "deleted path".
void NoteDeletion(CliReporter* reporter, const char* path, const ReportEntry& entry);

// Ends the bar's line, drawn once more over whatever the terminal echoed
// there (a ^C), and prints "converted N, failed N, skipped N, S s" from the
// run's counts (the files abandoned by an interrupt among the skipped, as the
// report has them; with "deleted N" before the time under --delete, and with
// noRoomError, errno's value that stopped the run, ", stopped: " and the
// system's words for it at the end), or for a dry run "dry run: convert N,
// skip N, delete N, failed N"; then, when photos kept a profile that colour
// management would have converted, the hint that FormatProfileHint gives.
void PrintSummary(CliReporter* reporter, const RunCounts& counts, int noRoomError = 0);
