#include "cli/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text.h"

namespace {

// Inside the bar's brackets: at the most, and the least worth drawing.
constexpr size_t kBarCells = 20;
constexpr size_t kSmallestBarCells = 5;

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

}  // namespace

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

std::string FormatPlannedLine(const char* path, const ReportEntry& entry) {
    const char* verb = "convert";
    if (entry.status == FileStatus::kSkipped) verb = "skip";
    if (entry.status == FileStatus::kDeleted) verb = "delete";
    std::string line = std::string(verb) + " " + QuotedForLine(path);
    if (entry.reason != nullptr) line += std::string(": ") + entry.reason->english;
    return line;
}

std::string FormatProfileHint(int32_t photos) {
    const char* photo = photos == 1 ? "photo has" : "photos have";
    return std::to_string(photos) + " " + photo +
           " a colour profile other than sRGB, left as stored; --color-manage converts them";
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
