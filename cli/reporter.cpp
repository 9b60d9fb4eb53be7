#include "cli/reporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cli/error_line.h"
#include "cli/progress.h"
#include "cli/terminal.h"
#include "platform/files.h"
#include "platform/stream_writes.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Redrawing more often than this only costs time; nobody reads that fast.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// What a terminal that cannot tell its width is taken to have.
constexpr int kDefaultColumns = 80;
constexpr long kMostColumns = 10000;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The terminal's width now (it may have been resized): its own word, else
// COLUMNS, else the default.
int ColumnsNow(FILE* stream) {
    const int columns = TerminalColumns(stream);
    if (columns > 0) return columns;
    const char* variable = std::getenv("COLUMNS");
    char* end = nullptr;
    const long value = variable != nullptr ? std::strtol(variable, &end, 10) : 0;
    if (variable != nullptr && *variable != '\0' && *end == '\0' && value > 0 && value <= kMostColumns) {
        return static_cast<int>(value);
    }
    return kDefaultColumns;
}

// A stdout that can no longer be written (a pipe whose reader is gone, a
// full disk, a reader that stopped reading when the run was stopped) gets
// nothing more: the icons are the run's output, and errors still go to
// stderr. Written with the stop in view (platform/stream_writes.h).
void Emit(CliReporter* reporter, const std::string& text) {
    if (WriteStreamText(reporter->out, text)) return;
    reporter->style = ProgressStyle::kQuiet;
    reporter->barShown = false;
}

// The bar's row goes, and only that row: a narrower terminal that wraps the
// line again leaves a stale piece of it above, the lesser harm beside
// blanking another line's row. Without control sequences, spaces cover it.
void ClearBar(CliReporter* reporter) {
    if (!reporter->barShown) return;
    reporter->barShown = false;
    if (reporter->erases) {
        EraseDrawnLine(reporter->out);
    } else {
        const size_t spaces = SpacesOver(reporter->drawn.cells, 0, ColumnsNow(reporter->out));
        Emit(reporter, "\r" + std::string(spaces, ' ') + "\r");
    }
    reporter->drawn.cells = 0;
}

// The row is blanked first: a shorter line, a character narrower than it
// was counted or the terminal's echo leaves nothing behind.
void DrawBarNow(CliReporter* reporter, bool withEta) {
    const double seconds = SecondsSince(reporter->start);
    ProgressFigures figures;
    figures.done = reporter->done;
    figures.total = reporter->total;
    figures.filesPerSecond = seconds > 0 ? static_cast<double>(reporter->done) / seconds : 0;
    figures.shareDone = ShareOfWorkDone(reporter->estimate, seconds);
    figures.secondsLeft = withEta ? SecondsLeft(reporter->estimate, seconds) : -1;
    const std::string line = NextProgressLine(&reporter->drawn, figures, reporter->current.c_str(),
                                              ColumnsNow(reporter->out), !reporter->erases);
    const bool erased = reporter->barShown && reporter->erases;
    if (erased) EraseDrawnLine(reporter->out);
    reporter->lastDraw = Clock::now();
    reporter->barShown = true;
    Emit(reporter, erased ? line : "\r" + line);
}

void DrawBar(CliReporter* reporter, bool force) {
    if (!force && reporter->barShown && Clock::now() - reporter->lastDraw < kRedrawInterval) return;
    DrawBarNow(reporter, true);
}

// A skip the estimate times is one of an icon up to date; an interrupted
// file is no measure of anything.
FileOutcome OutcomeOf(const ReportEntry& entry) {
    if (entry.status == FileStatus::kConverted) return FileOutcome::kConverted;
    const bool upToDate = entry.reason != nullptr && entry.reason->reason == FailureReason::kUpToDate;
    return upToDate ? FileOutcome::kSkipped : FileOutcome::kFailed;
}

void WriteToReport(CliReporter* reporter, const std::string& line) {
    if (!AppendBreaksReport(&reporter->report, line)) return;
    ClearBar(reporter);
    PrintReportFailure(reporter->report.path.c_str());
}

void PrintLine(CliReporter* reporter, const std::string& line) { Emit(reporter, line + "\n"); }

// A file passed over is no error: --quiet leaves its line out too.
void PrintFailureLineLocked(CliReporter* reporter, const FailureRecord& record) {
    if (reporter->quiet && ReasonOf(record.reason).kind == FailureKind::kSkipped) return;
    ClearBar(reporter);
    PrintErrorLine(FormatFailureLine(record));
}

// The observer's: a record found outside a file's conversion.
void ReportFailure(void* context, const FailureRecord& record) {
    auto* reporter = static_cast<CliReporter*>(context);
    const std::string line = reporter->report.file != nullptr ? FormatReportLine(EntryOfRecord(record)) : "";
    std::lock_guard<std::mutex> guard(reporter->lock);
    if (reporter->sealed) return;
    // A file passed over before the run is one of the files it handled, and through.
    if (record.ofFile) {
        ++reporter->total;
        ++reporter->done;
        ++reporter->passedOver;
    }
    PrintFailureLineLocked(reporter, record);
    WriteToReport(reporter, line);
}

}  // namespace

void SetUpReporter(CliReporter* reporter, bool quiet, bool verbose, bool dryRun, bool deleting) {
    reporter->quiet = quiet;
    reporter->verbose = verbose;
    if (quiet) {
        reporter->style = ProgressStyle::kQuiet;
    } else {
        reporter->style = IsTerminal(reporter->out) && !dryRun ? ProgressStyle::kBar : ProgressStyle::kLines;
    }
    reporter->erases = TerminalErasesLines();
    reporter->dryRun = dryRun;
    reporter->deleting = deleting;
    reporter->start = Clock::now();
}

RunObserver ReporterObserver(CliReporter* reporter) {
    RunObserver observer;
    observer.recordFailure = ReportFailure;
    observer.context = reporter;
    return observer;
}

void PrintFailureLine(CliReporter* reporter, const FailureRecord& record) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    if (reporter->sealed) return;
    PrintFailureLineLocked(reporter, record);
}

void PrintNoteLine(CliReporter* reporter, const FileNote& note) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    if (reporter->sealed) return;
    ClearBar(reporter);
    PrintErrorLine(QuotedForLine(note.shownPath) + ": " + note.text);
}

void StartProgress(CliReporter* reporter, const std::vector<EstimatedFile>& files, size_t threads) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    reporter->total += files.size();
    reporter->underWay.assign(threads, ReportEntry{});
    reporter->busy.assign(threads, 0);
    StartEstimate(&reporter->estimate, files, threads);
}

void NoteFileBegun(CliReporter* reporter, size_t thread, const char* path, const ReportEntry& begun,
                   const EstimatedFile& file) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    if (reporter->sealed) return;
    if (thread < reporter->underWay.size()) {
        reporter->underWay[thread] = begun;
        reporter->busy[thread] = 1;
    }
    NoteBegun(&reporter->estimate, thread, file, SecondsSince(reporter->start));
    reporter->current = QuotedForLine(path);
    if (reporter->style == ProgressStyle::kBar) DrawBar(reporter, false);
}

void NoteFileDone(CliReporter* reporter, size_t thread, const char* path, const ReportEntry& entry) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    // Once sealed, the main thread closes the report without the lock.
    if (reporter->sealed) return;
    const std::string line = reporter->report.file != nullptr ? FormatReportLine(entry) : "";
    if (thread < reporter->busy.size()) reporter->busy[thread] = 0;
    NoteFinished(&reporter->estimate, thread, OutcomeOf(entry), SecondsSince(reporter->start));
    // Abandoned by an interrupt: not through, among the files not converted.
    if (entry.reason == nullptr || entry.reason->reason != FailureReason::kInterrupted) ++reporter->done;
    WriteToReport(reporter, line);
    if (reporter->style == ProgressStyle::kBar) {
        DrawBar(reporter, reporter->done == reporter->total);
        return;
    }
    // The lines tell what changes; what stays as it was only when asked.
    const bool skipped = entry.status == FileStatus::kSkipped;
    if (reporter->style != ProgressStyle::kLines || (skipped && !reporter->verbose)) return;
    if (entry.planned) {
        PrintLine(reporter, FormatPlannedLine(path, entry));
        return;
    }
    std::string counted = "[" + std::to_string(reporter->done) + "/" + std::to_string(reporter->total) + "] ";
    counted += QuotedForLine(path);
    if (skipped && entry.reason != nullptr) counted += std::string(": ") + entry.reason->english;
    PrintLine(reporter, counted);
}

size_t AbandonFilesUnderWay(CliReporter* reporter) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    size_t abandoned = 0;
    for (size_t thread = 0; thread < reporter->underWay.size(); ++thread) {
        if (reporter->busy[thread] == 0) continue;
        ReportEntry entry = reporter->underWay[thread];
        entry.status = FileStatus::kSkipped;
        entry.reason = &ReasonOf(FailureReason::kInterrupted);
        if (reporter->report.file != nullptr) WriteToReport(reporter, FormatReportLine(entry));
        ++abandoned;
    }
    reporter->sealed = true;
    return abandoned;
}

void NoteDeletion(CliReporter* reporter, const char* path, const ReportEntry& entry) {
    const std::string line = reporter->report.file != nullptr ? FormatReportLine(entry) : "";
    std::lock_guard<std::mutex> guard(reporter->lock);
    WriteToReport(reporter, line);
    if (reporter->style != ProgressStyle::kLines || entry.status != FileStatus::kDeleted) return;
    PrintLine(reporter, entry.planned ? FormatPlannedLine(path, entry) : "deleted " + QuotedForLine(path));
}

void PrintSummary(CliReporter* reporter, const RunCounts& counts, int noRoomError) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    if (reporter->style == ProgressStyle::kQuiet) return;
    std::string text;
    if (reporter->barShown) {
        DrawBarNow(reporter, false);
        text = "\n";
    }
    reporter->barShown = false;
    char line[256];
    if (reporter->dryRun) {
        std::snprintf(line, sizeof line, "dry run: convert %d, skip %d, delete %d, failed %d\n", counts.converted,
                      counts.skipped, counts.deleted, counts.failed);
        text += line;
    } else {
        std::snprintf(line, sizeof line, "converted %d, failed %d, skipped %d, ", counts.converted, counts.failed,
                      counts.skipped + counts.abandoned);
        text += line;
        if (reporter->deleting) text += "deleted " + std::to_string(counts.deleted) + ", ";
        const std::string stopped = noRoomError != 0 ? ", stopped: " + FileErrorText(FileErrorOf(noRoomError)) : "";
        std::snprintf(line, sizeof line, "%.2f s", SecondsSince(reporter->start));
        text += line + stopped + "\n";
    }
    if (counts.keptProfiles > 0) text += FormatProfileHint(counts.keptProfiles) + "\n";
    if (reporter->style != ProgressStyle::kQuiet) Emit(reporter, text);
}
