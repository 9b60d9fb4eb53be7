// The progress line of a terminal: its figures, its bar and the path's tail
// in the cells the terminal has.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatSecondsLeft, MinutesAndSecondsThenHoursRoundedUp) {
    const struct {
        double seconds;
        const char* text;
    } kCases[] = {
        {0, "0:00"},       {0.2, "0:01"},       {36, "0:36"},          {59.5, "1:00"},
        {3599, "59:59"},   {3600, "1:00:00"},   {3725, "1:02:05"},     {-1, "0:00"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FormatSecondsLeft(c.seconds), c.text);
    }
}

// Every line fits in columns - 3 cells: one for the cursor, two for a ^C.
TEST(FormatProgressLine, BarPercentFiguresEtaAndAsMuchOfThePathAsFits) {
    const char* const kPath = "photos/2019/IMG_0042.jpg";
    const struct {
        const char* label;
        ProgressFigures figures;
        int columns;
        const char* line;
    } kCases[] = {
        {"wide", {1234, 2610, 38.1, 36}, 120,
         "[#########>          ]  47%  1234/2610  38.1 files/s  ETA 0:36  photos/2019/IMG_0042.jpg"},
        {"rate not known yet", {0, 2610, 0, -1}, 120,
         "[>                   ]   0%  0/2610  0.0 files/s  photos/2019/IMG_0042.jpg"},
        {"done", {2610, 2610, 38.1, 0}, 120,
         "[####################] 100%  2610/2610  38.1 files/s  ETA 0:00  photos/2019/IMG_0042.jpg"},
        {"80 columns: a shorter bar, the path's tail", {1234, 2610, 38.1, 36}, 80,
         "[#######>        ]  47%  1234/2610  38.1 files/s  ETA 0:36  ...9/IMG_0042.jpg"},
        {"60 columns", {1234, 2610, 38.1, 3725}, 60, "[##>  ]  47%  1234/2610  38.1 files/s  ETA 1:02:05  ...pg"},
        {"no room for a bar", {1234, 2610, 38.1, -1}, 40, "  47%  1234/2610  38.1 files/s  ...pg"},
        {"too narrow for the figures", {1234, 2610, 38.1, 36}, 12, "  47%  12"},
        {"narrower than the room a ^C needs", {1, 2, 1, 1}, 3, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FormatProgressLine(c.figures, kPath, c.columns), c.line);
    }
}

}  // namespace
