#include "cli/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text.h"

namespace {

// Inside the bar's brackets: at the most, and the least worth drawing.
constexpr size_t kBarCells = 20;
constexpr size_t kSmallestBarCells = 5;

// "[#########>          ]": share of inner cells, the head showing while the
// run is not through.
std::string BarOf(double share, bool through, size_t inner) {
    const auto cells = static_cast<size_t>(std::clamp(share, 0.0, 1.0) * static_cast<double>(inner));
    const size_t filled = through ? inner : std::min(cells, inner - 1);
    std::string bar = "[" + std::string(filled, '#');
    if (filled < inner) bar += ">" + std::string(inner - filled - 1, ' ');
    return bar + "]";
}

// The figures in the order they show, each but the first with the space
// before it, and how late each goes when the room is short.
enum FigureField { kPercentField, kCountField, kRateField, kEtaField, kFigureFields };
constexpr int kDropRank[kFigureFields] = {4, 2, 1, 3};  // 1 goes first

std::string FieldText(const ProgressFigures& figures, FigureField field) {
    const bool through = figures.done >= figures.total;
    char text[64];
    switch (field) {
        case kPercentField: {
            // 100% only when every file is through; the share may round to it before.
            const double share = std::clamp(figures.shareDone, 0.0, 1.0);
            const auto percent = through ? 100 : std::min(99, static_cast<int>(share * 100));
            std::snprintf(text, sizeof text, "%3d%%", percent);
            return text;
        }
        case kCountField:
            std::snprintf(text, sizeof text, "  %zu/%zu", figures.done, figures.total);
            return text;
        case kRateField:
            std::snprintf(text, sizeof text, "  %.1f files/s", figures.filesPerSecond);
            return text;
        case kEtaField: return figures.secondsLeft >= 0 ? "  ETA " + FormatSecondsLeft(figures.secondsLeft) : "";
        case kFigureFields: break;
    }
    return "";
}

// The figures whose rank is above dropped.
std::string FiguresOf(const ProgressFigures& figures, int dropped) {
    std::string line;
    for (int field = 0; field < kFigureFields; ++field) {
        if (kDropRank[field] > dropped) line += FieldText(figures, static_cast<FigureField>(field));
    }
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
    int dropped = 0;
    std::string figuresText = FiguresOf(figures, dropped);
    while (figuresText.size() > cells && dropped < kFigureFields) figuresText = FiguresOf(figures, ++dropped);
    // The bar and the path go before any figure.
    const size_t room = cells - figuresText.size();
    const size_t inner = std::min(kBarCells, room / 2 > 3 ? room / 2 - 3 : 0);
    if (dropped > 0 || inner < kSmallestBarCells) return figuresText;
    std::string line = BarOf(figures.shareDone, figures.done >= figures.total, inner) + " " + figuresText;
    constexpr size_t kGapCells = 2;
    if (line.size() + kGapCells >= cells) return line;
    const std::string tail = PathTail(path, cells - line.size() - kGapCells);
    return tail.empty() ? line : line + "  " + tail;
}

std::string NextProgressLine(DrawnLine* drawn, ProgressFigures figures, const char* path, int columns, bool padded) {
    drawn->share = std::max(drawn->share, figures.shareDone);
    figures.shareDone = drawn->share;
    std::string line = FormatProgressLine(figures, path, columns);
    const size_t cells = CellsOf(line.c_str());
    if (padded) line.append(SpacesOver(drawn->cells, cells, columns), ' ');
    drawn->cells = cells;
    return line;
}

size_t SpacesOver(size_t drawnCells, size_t cells, int columns) {
    const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
    const size_t covered = std::min(drawnCells, room);
    return covered > cells ? covered - cells : 0;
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
