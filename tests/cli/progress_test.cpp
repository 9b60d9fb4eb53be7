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

// The build's characters (code page 932 with second bytes 0x5C in the
// window build, UTF-8 of two to four bytes elsewhere): a path cut to its tail
// starts at a whole character, never at a second byte, and a character of
// more than one byte counts two cells.
TEST(FormatProgressLine, PathTailStartsAtAWholeCharacterCountedByItsCells) {
    ProgressFigures figures;
    figures.done = 1;
    figures.total = 2;
    for (const std::string& character : SampleCharacters()) {
        SCOPED_TRACE(testing::PrintToString(character));
        std::string run;
        for (int i = 0; i < 10; ++i) run += character;
        // 38 columns leave 35 cells, 23 of them for the figures and no bar:
        // 10 for the path, "..." and a tail of 7 cells.
        const size_t kept = 7 / (character.size() == 1 ? 1 : 2);
        EXPECT_EQ(FormatProgressLine(figures, ("/pics/" + run).c_str(), 38),
                  "  50%  1/2  0.0 files/s  ..." + run.substr(run.size() - kept * character.size()));
    }
}

}  // namespace
