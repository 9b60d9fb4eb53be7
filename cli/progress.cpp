#include "cli/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/terminal.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Redrawing more often than this only costs time; nobody reads that fast.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The tail of path in at most room bytes, behind "..." when cut. The tail
// starts at a character's first byte, so that no character is split.
void AppendPathTail(char* line, size_t lineSize, const char* path, size_t room) {
    const size_t length = std::strlen(path);
    const size_t used = std::strlen(line);
    if (length <= room) {
        CopyText(line + used, lineSize - used, path);
        return;
    }
    if (room <= 3) return;
    size_t start = length - (room - 3);
    while (WholeCharacterBytes(path, start) != start) ++start;
    std::snprintf(line + used, lineSize - used, "...%s", path + start);
}

// A stdout that can no longer be written (a pipe whose reader is gone, a
// full disk) gets nothing more: the icons are the run's output, and errors
// still go to stderr.
void FlushProgress(CliReporter* reporter) {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
    reporter->style = ProgressStyle::kQuiet;
    reporter->barShown = false;
}

void ClearBar(CliReporter* reporter) {
    if (!reporter->barShown) return;
    reporter->barShown = false;
    std::fprintf(stdout, "\r%*s\r", reporter->columns - 1, "");
    FlushProgress(reporter);
}

void DrawBar(CliReporter* reporter, bool force) {
    const Clock::time_point now = Clock::now();
    if (!force && reporter->barShown && now - reporter->lastDraw < kRedrawInterval) return;
    const double seconds = SecondsSince(reporter->start);
    const double rate = seconds > 0 ? static_cast<double>(reporter->done) / seconds : 0;
    char line[kMaxPath + 64];
    FormatProgressLine(reporter->done, reporter->total, rate, reporter->current.c_str(), reporter->columns, line,
                       sizeof line);
    // Padded to the width so that a shorter line covers a longer one.
    std::fprintf(stdout, "\r%-*s", reporter->columns - 1, line);
    reporter->lastDraw = now;
    reporter->barShown = true;
    FlushProgress(reporter);
}

void CountOutcome(CliReporter* reporter, FileOutcome outcome) {
    switch (outcome) {
        case FileOutcome::kConverted: ++reporter->converted; break;
        case FileOutcome::kFailed: ++reporter->failed; break;
        case FileOutcome::kSkipped: ++reporter->skipped; break;
        case FileOutcome::kAbandoned: return;  // not done: among the files not converted
    }
    ++reporter->done;
}

}  // namespace

void SetUpReporter(CliReporter* reporter, bool quiet) {
    if (quiet) {
        reporter->style = ProgressStyle::kQuiet;
    } else {
        reporter->style = IsTerminal(stdout) ? ProgressStyle::kBar : ProgressStyle::kLines;
    }
    // A bar narrower than its counters is useless; such a terminal gets the default.
    reporter->columns = TerminalColumns();
    if (reporter->columns < 20) reporter->columns = 80;
    reporter->start = Clock::now();
}

void ReportFailure(void* context, const FailureRecord& record) {
    auto* reporter = static_cast<CliReporter*>(context);
    const std::string line = FormatFailureLine(record);
    std::lock_guard<std::mutex> guard(reporter->lock);
    ClearBar(reporter);
    std::fprintf(stderr, "tilemint-cli: %s\n", line.c_str());
    std::fflush(stderr);
}

void NoteFileBegun(CliReporter* reporter, const char* path) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    reporter->current = QuotedForLine(path);
    if (reporter->style == ProgressStyle::kBar) DrawBar(reporter, false);
}

void NoteFileDone(CliReporter* reporter, const char* path, FileOutcome outcome) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    CountOutcome(reporter, outcome);
    if (reporter->style == ProgressStyle::kBar) {
        DrawBar(reporter, reporter->done == reporter->total);
    } else if (reporter->style == ProgressStyle::kLines &&
               (outcome == FileOutcome::kConverted || outcome == FileOutcome::kFailed)) {
        std::fprintf(stdout, "[%zu/%zu] %s\n", reporter->done, reporter->total, QuotedForLine(path).c_str());
        FlushProgress(reporter);
    }
}

void PrintSummary(CliReporter* reporter) {
    std::lock_guard<std::mutex> guard(reporter->lock);
    if (reporter->style == ProgressStyle::kQuiet) return;
    if (reporter->barShown) std::fputc('\n', stdout);
    reporter->barShown = false;
    std::fprintf(stdout, "converted %d, failed %d, skipped %d, %.2f s\n", reporter->converted, reporter->failed,
                 reporter->skipped, SecondsSince(reporter->start));
    FlushProgress(reporter);
}

void FormatProgressLine(size_t done, size_t total, double filesPerSecond, const char* path, int columns, char* out,
                        size_t outSize) {
    if (outSize == 0) return;
    std::snprintf(out, outSize, "[%zu/%zu] %.1f files/s ", done, total, filesPerSecond);
    const size_t width = std::min(static_cast<size_t>(std::max(columns - 1, 0)), outSize - 1);
    const size_t used = std::strlen(out);
    if (used >= width) {
        out[width] = '\0';
        return;
    }
    AppendPathTail(out, outSize, path, width - used);
}
