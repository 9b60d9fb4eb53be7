#include "cli/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cli/terminal.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Redrawing more often than this only costs time; nobody reads that fast.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Inside the bar's brackets: at the most, and the least worth drawing.
constexpr size_t kBarCells = 20;
constexpr size_t kSmallestBarCells = 5;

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

// "[#########>          ]": done of total in inner cells, the head showing
// while the run is not through.
std::string BarOf(size_t done, size_t total, size_t inner) {
    const size_t filled = total == 0 ? inner : std::min(inner, done * inner / total);
    std::string bar = "[" + std::string(filled, '#');
    if (filled < inner) bar += ">" + std::string(inner - filled - 1, ' ');
    return bar + "]";
}

std::string FiguresOf(const ProgressFigures& figures) {
    const size_t percent = figures.total == 0 ? 100 : figures.done * 100 / figures.total;
    char text[128];
    std::snprintf(text, sizeof text, " %3zu%%  %zu/%zu  %.1f files/s", percent, figures.done, figures.total,
                  figures.filesPerSecond);
    std::string line = text;
    if (figures.secondsLeft >= 0) line += "  ETA " + FormatSecondsLeft(figures.secondsLeft);
    return line;
}

// path whole when it fits in cells, else its tail behind "...".
std::string PathTail(const char* path, size_t cells) {
    if (CellsOf(path) <= cells) return path;
    constexpr size_t kCutCells = 3;
    if (cells <= kCutCells) return "";
    return "..." + std::string(path + TailStartWithin(path, cells - kCutCells));
}

// A stdout that can no longer be written (a pipe whose reader is gone, a
// full disk) gets nothing more: the icons are the run's output, and errors
// still go to stderr.
void FlushProgress(CliReporter* reporter) {
    if (std::fflush(reporter->out) == 0 && std::ferror(reporter->out) == 0) return;
    reporter->style = ProgressStyle::kQuiet;
    reporter->barShown = false;
}

void ClearBar(CliReporter* reporter) {
    if (!reporter->barShown) return;
    reporter->barShown = false;
    std::fprintf(reporter->out, "\r%*s\r", std::max(reporter->columns - 1, 0), "");
    FlushProgress(reporter);
}

// The line is blanked first, all but the last column: a shorter line, a
// character narrower than it was counted or the terminal's echo leaves
// nothing behind.
void DrawBarNow(CliReporter* reporter, bool withEta) {
    const double seconds = SecondsSince(reporter->start);
    ProgressFigures figures;
    figures.done = reporter->done;
    figures.total = reporter->total;
    figures.filesPerSecond = seconds > 0 ? static_cast<double>(reporter->done) / seconds : 0;
    figures.secondsLeft = withEta ? SecondsLeft(reporter->estimate, seconds) : -1;
    reporter->columns = ColumnsNow(reporter->out);
    const std::string line = FormatProgressLine(figures, reporter->current.c_str(), reporter->columns);
    std::fprintf(reporter->out, "\r%*s\r%s", std::max(reporter->columns - 1, 0), "", line.c_str());
    reporter->lastDraw = Clock::now();
    reporter->barShown = true;
    FlushProgress(reporter);
}

void DrawBar(CliReporter* reporter, bool force) {
    if (!force && reporter->barShown && Clock::now() - reporter->lastDraw < kRedrawInterval) return;
    DrawBarNow(reporter, true);
}

void CountOutcome(CliReporter* reporter, const ReportEntry& entry) {
    // Abandoned by an interrupt: not done, among the files not converted.
    if (entry.reason != nullptr && entry.reason->reason == FailureReason::kInterrupted) return;
    switch (entry.status) {
        case FileStatus::kConverted: ++reporter->converted; break;
        case FileStatus::kFailed: ++reporter->failed; break;
        case FileStatus::kSkipped: ++reporter->skipped; break;
        case FileStatus::kDeleted: ++reporter->deleted; break;
    }
    ++reporter->done;
}

// Once a line could not be written the report is said to be broken, once,
// and no more is written to it.
void WriteToReport(CliReporter* reporter, const std::string& line) {
    if (reporter->report == nullptr || reporter->reportFailed) return;
    if (WriteReportLine(reporter->report, line)) return;
    reporter->reportFailed = true;
    ClearBar(reporter);
    PrintReportFailure(reporter->reportPath.c_str());
}

void PrintLine(CliReporter* reporter, const std::string& line) {
    std::fprintf(reporter->out, "%s\n", line.c_str());
    FlushProgress(reporter);
}

void PrintFailureLineLocked(CliReporter* reporter, const FailureRecord& record) {
    ClearBar(reporter);
    std::fprintf(stderr, "tilemint-cli: %s\n", FormatFailureLine(record).c_str());
    std::fflush(stderr);
}

}  // namespace

void SetUpReporter(CliReporter* reporter, bool quiet, bool dryRun, bool deleting) {
    if (quiet) {
        reporter->style = ProgressStyle::kQuiet;
    } else {
        reporter->style = IsTerminal(reporter->out) && !dryRun ? ProgressStyle::kBar : ProgressStyle::kLines;
    }
    reporter->dryRun = dryRun;
    reporter->deleting = deleting;
    reporter->start = Clock::now();
}

void ReportFailure(void* context, const FailureRecord& record) {
    auto* reporter = static_cast<CliReporter*>(context);
    const std::string line = reporter->report != nullptr ? FormatReportLine(EntryOfRecord(record)) : "";
    std::lock_guard<std::mutex> guard(reporter->lock);
    PrintFailureLineLocked(reporter, record);
    WriteToReport(reporter, line);
}

void PrintFailureLine(CliReporter* reporter, const FailureRecord& record) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    PrintFailureLineLocked(reporter, record);
}

void StartProgress(CliReporter* reporter, size_t files, uint64_t totalBytes, size_t threads) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    reporter->total = files;
    StartEstimate(&reporter->estimate, totalBytes, threads);
}

void NoteFileBegun(CliReporter* reporter, size_t thread, const char* path, uint64_t bytes) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    NoteBegun(&reporter->estimate, thread, bytes, SecondsSince(reporter->start));
    reporter->current = QuotedForLine(path);
    if (reporter->style == ProgressStyle::kBar) DrawBar(reporter, false);
}

void NoteFileDone(CliReporter* reporter, size_t thread, const char* path, const ReportEntry& entry) {
    const std::string line = reporter->report != nullptr ? FormatReportLine(entry) : "";
    std::lock_guard<std::mutex> guard(reporter->lock);
    NoteFinished(&reporter->estimate, thread, entry.status == FileStatus::kConverted, SecondsSince(reporter->start));
    CountOutcome(reporter, entry);
    WriteToReport(reporter, line);
    if (reporter->style == ProgressStyle::kLines && entry.planned) {
        PrintLine(reporter, FormatPlannedLine(path, entry));
    } else if (reporter->style == ProgressStyle::kBar) {
        DrawBar(reporter, reporter->done == reporter->total);
    } else if (reporter->style == ProgressStyle::kLines && entry.status != FileStatus::kSkipped) {
        std::fprintf(reporter->out, "[%zu/%zu] %s\n", reporter->done, reporter->total, QuotedForLine(path).c_str());
        FlushProgress(reporter);
    }
}

void NoteDeletion(CliReporter* reporter, const char* path, const ReportEntry& entry) {
    const std::string line = reporter->report != nullptr ? FormatReportLine(entry) : "";
    std::lock_guard<std::mutex> guard(reporter->lock);
    ++(entry.status == FileStatus::kDeleted ? reporter->deleted : reporter->failed);
    WriteToReport(reporter, line);
    if (reporter->style != ProgressStyle::kLines || entry.status != FileStatus::kDeleted) return;
    PrintLine(reporter, entry.planned ? FormatPlannedLine(path, entry) : "deleted " + QuotedForLine(path));
}

std::string FormatPlannedLine(const char* path, const ReportEntry& entry) {
    const char* verb = "convert";
    if (entry.status == FileStatus::kSkipped) verb = "skip";
    if (entry.status == FileStatus::kDeleted) verb = "delete";
    std::string line = std::string(verb) + " " + QuotedForLine(path);
    if (entry.reason != nullptr) line += std::string(": ") + entry.reason->english;
    return line;
}

void PrintSummary(CliReporter* reporter) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    if (reporter->style == ProgressStyle::kQuiet) return;
    if (reporter->barShown) {
        DrawBarNow(reporter, false);
        std::fputc('\n', reporter->out);
    }
    reporter->barShown = false;
    if (reporter->dryRun) {
        std::fprintf(reporter->out, "dry run: convert %d, skip %d, delete %d, failed %d\n", reporter->converted,
                     reporter->skipped, reporter->deleted, reporter->failed);
    } else {
        std::fprintf(reporter->out, "converted %d, failed %d, skipped %d, ", reporter->converted, reporter->failed,
                     reporter->skipped);
        if (reporter->deleting) std::fprintf(reporter->out, "deleted %d, ", reporter->deleted);
        std::fprintf(reporter->out, "%.2f s\n", SecondsSince(reporter->start));
    }
    FlushProgress(reporter);
}

std::string FormatProgressLine(const ProgressFigures& figures, const char* path, int columns) {
    if (columns - 1 - kEchoCells <= 0) return "";
    const auto cells = static_cast<size_t>(columns - 1 - kEchoCells);
    // The figures are ASCII: a byte is a cell.
    const std::string figuresText = FiguresOf(figures);
    if (figuresText.size() >= cells) return figuresText.substr(0, cells);
    const size_t room = cells - figuresText.size();
    const size_t inner = std::min(kBarCells, room / 2 > 2 ? room / 2 - 2 : 0);
    std::string line = inner >= kSmallestBarCells ? BarOf(figures.done, figures.total, inner) : "";
    line += figuresText;
    constexpr size_t kGapCells = 2;
    if (line.size() + kGapCells >= cells) return line;
    const std::string tail = PathTail(path, cells - line.size() - kGapCells);
    return tail.empty() ? line : line + "  " + tail;
}

std::string FormatSecondsLeft(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
    char text[32];
    if (whole < 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    }
    return text;
}
