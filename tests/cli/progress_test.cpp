// The progress line of a terminal: its figures, its bar and the path's tail
// in the cells the terminal has.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/characters.h"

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
// Where it is short, whole fields go: the path, the bar, the rate, the
// count, the ETA; the percentage follows the share of the estimated work.
TEST(FormatProgressLine, BarPercentFiguresEtaAndAsMuchOfThePathAsFits) {
    const char* const kPath = "photos/2019/IMG_0042.jpg";
    const ProgressFigures kUnderWay = {1234, 2610, 0.47, 38.1, 36};
    const ProgressFigures kHourLeft = {1234, 2610, 0.47, 38.1, 3725};
    const struct {
        const char* label;
        ProgressFigures figures;
        int columns;
        const char* line;
    } kCases[] = {
        {"wide", kUnderWay, 120,
         "[#########>          ]  47%  1234/2610  38.1 files/s  ETA 0:36  photos/2019/IMG_0042.jpg"},
        {"rate not known yet", {0, 2610, 0, 0, -1}, 120,
         "[>                   ]   0%  0/2610  0.0 files/s  photos/2019/IMG_0042.jpg"},
        {"done", {2610, 2610, 1, 38.1, 0}, 120,
         "[####################] 100%  2610/2610  38.1 files/s  ETA 0:00  photos/2019/IMG_0042.jpg"},
        {"the share of the work, not of the files", {1234, 2610, 0.62, 38.1, 36}, 120,
         "[############>       ]  62%  1234/2610  38.1 files/s  ETA 0:36  photos/2019/IMG_0042.jpg"},
        {"100% only when every file is through", {2609, 2610, 0.9999, 38.1, 1}, 120,
         "[###################>]  99%  2609/2610  38.1 files/s  ETA 0:01  photos/2019/IMG_0042.jpg"},
        {"80 columns: a shorter bar, the path's tail", kUnderWay, 80,
         "[#######>        ]  47%  1234/2610  38.1 files/s  ETA 0:36  ...9/IMG_0042.jpg"},
        {"60 columns", kUnderWay, 60, "[##>   ]  47%  1234/2610  38.1 files/s  ETA 0:36  ....jpg"},
        {"60 columns, an hour left: no bar, no path", kHourLeft, 60, " 47%  1234/2610  38.1 files/s  ETA 1:02:05"},
        {"40 columns: the rate goes, the ETA stays whole", kUnderWay, 40, " 47%  1234/2610  ETA 0:36"},
        {"40 columns, an hour left", kHourLeft, 40, " 47%  1234/2610  ETA 1:02:05"},
        {"20 columns: the count goes", kHourLeft, 20, " 47%  ETA 1:02:05"},
        {"20 columns, no ETA yet", {1234, 2610, 0.47, 38.1, -1}, 20, " 47%  1234/2610"},
        {"narrower than a whole ETA", kHourLeft, 19, " 47%"},
        {"narrower than the room a ^C needs", {1, 2, 0.5, 1, 1}, 3, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FormatProgressLine(c.figures, kPath, c.columns), c.line);
    }
}

// Drawn again and again: the percentage never goes back when the model's
// share does (27% -> 23% -> 22% is drawn 27% until more is done), and on a
// terminal without control sequences spaces cover what a longer line left,
// but never into the last column.
TEST(NextProgressLine, PercentNeverGoesBackPaddedOverTheLastLineWithinTheRow) {
    const struct {
        const char* label;
        double share;
        const char* path;
        int columns;
        bool padded;
        const char* line;
    } kSteps[] = {
        {"first", 0.27, "p.jpg", 60, false, "[###>         ]  27%  10/40  2.0 files/s  p.jpg"},
        {"the model finds less done", 0.23, "p.jpg", 60, false, "[###>         ]  27%  10/40  2.0 files/s  p.jpg"},
        {"and less", 0.22, "p.jpg", 60, false, "[###>         ]  27%  10/40  2.0 files/s  p.jpg"},
        {"more at last", 0.31, "longer.jpg", 60, false, "[####>        ]  31%  10/40  2.0 files/s  longer.jpg"},
        {"a shorter line, padded over the last", 0.31, "p.jpg", 60, true,
         "[####>        ]  31%  10/40  2.0 files/s  p.jpg     "},
        {"narrower: the padding never fills the row", 0.31, "p.jpg", 30, true, " 31%  10/40  2.0 files/s     "},
        {"nothing to cover", 0.31, "p.jpg", 30, true, " 31%  10/40  2.0 files/s"},
    };
    DrawnLine drawn;
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.label);
        const ProgressFigures figures = {10, 40, step.share, 2.0, -1};
        EXPECT_EQ(NextProgressLine(&drawn, figures, step.path, step.columns, step.padded), step.line);
    }
}

// The build's characters (code page 932 with second bytes 0x5C in the
// window build, UTF-8 of two to four bytes elsewhere): a path cut to its tail
// starts at a whole character, never at a second byte, and a character of
// more than one byte counts two cells.
TEST(FormatProgressLine, PathTailStartsAtAWholeCharacterCountedByItsCells) {
    ProgressFigures figures;
    figures.done = 1;
    figures.total = 2;
    figures.shareDone = 0.5;
    for (const std::string& character : SampleCharacters()) {
        SCOPED_TRACE(testing::PrintToString(character));
        std::string run;
        for (int i = 0; i < 10; ++i) run += character;
        // 44 columns leave 41 cells: 22 for the figures, 9 for the bar and
        // its space, 2 between: 8 for the path, "..." and a tail of 5 cells.
        const size_t kept = 5 / (character.size() == 1 ? 1 : 2);
        EXPECT_EQ(FormatProgressLine(figures, ("/pics/" + run).c_str(), 44),
                  "[###>  ]  50%  1/2  0.0 files/s  ..." + run.substr(run.size() - kept * character.size()));
    }
}

}  // namespace
