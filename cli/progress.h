// The progress line of tilemint-cli's terminal: the figures, the bar and
// as much of the path as the terminal's width leaves, laid out as text.
// Nothing here draws, counts or knows a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/report.h"

struct ProgressFigures {
    size_t done = 0;
    size_t total = 0;
    double shareDone = 0;  // of the run's estimated work, 0 to 1: the bar's and the percentage's
    double filesPerSecond = 0;
    double secondsLeft = -1;  // below 0: not known yet, and no ETA shown
};

// The terminal's echo of ^C lands behind the bar: the bar leaves it room, so
// that neither wraps the line.
constexpr int kEchoCells = 2;

// The bar's text, "[####>     ]  47%  1234/2610  38.1 files/s  ETA 0:36
// ...2019/IMG_0042.jpg", in at most columns - 1 - kEchoCells cells (so that
// the terminal never wraps it). Where the room is short, whole fields go,
// the least useful first: the path, the bar, the rate, the count, the ETA;
// the percentage and a whole ETA fit down to 20 columns, and no field is
// ever cut but the path, whose tail shows behind "..." cut at a whole
// character. The bar takes part of the room beside the figures, the path
// what is left. Pure, for tests.
std::string FormatProgressLine(const ProgressFigures& figures, const char* path, int columns);

// What the terminal holds of the line, which its next drawing goes by.
struct DrawnLine {
    double share = 0;  // of the percentage and the bar drawn last: never less is drawn
    size_t cells = 0;  // of the line drawn last
};

// The line's next drawing, from figures whose share is never shown below
// the one drawn (the cost model, fitted again, may find less work done than
// it did), as parallel's --bar never goes back; drawn is updated. With
// padded (a terminal that takes no control sequences, TERM=dumb), spaces
// follow it over what the last drawing left, never into the last column.
std::string NextProgressLine(DrawnLine* drawn, ProgressFigures figures, const char* path, int columns, bool padded);

// The spaces that cover cells of a line drawn before, behind the cells of
// the line drawn now, on a terminal of columns that is not to wrap them.
size_t SpacesOver(size_t drawnCells, size_t cells, int columns);

// What a dry run says of a step: "convert path", "skip path: up to date",
// "delete path: picture gone"; path as QuotedForLine gives it.
std::string FormatPlannedLine(const char* path, const ReportEntry& entry);

// Once after the summary: "3 photos have a colour profile other than sRGB,
// left as stored; --color-manage converts them" ("1 photo has").
std::string FormatProfileHint(int32_t photos);

// Seconds as "m:ss", or "h:mm:ss" from an hour on, rounded up.
std::string FormatSecondsLeft(double seconds);
