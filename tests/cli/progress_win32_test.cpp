// The command line's progress line in code page 932: a path cut to its tail
// starts at a whole character, never at a second byte (which may be 0x5C).
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Win32CliProgress, PathTailStartsAtAWholeDoubleByteCharacter) {
    std::string run;
    for (int i = 0; i < 10; ++i) run += "\x95\x5C";  // a kanji whose second byte is 0x5C
    const std::string path = "C:\\pics\\" + run;
    // 38 columns leave 35 cells, 23 of them for the figures and no bar: 10
    // for the path, "..." and a tail of 7, which would start at a second
    // byte; the tail keeps 3 whole characters.
    ProgressFigures figures;
    figures.done = 1;
    figures.total = 2;
    EXPECT_EQ(FormatProgressLine(figures, path.c_str(), 38), "  50%  1/2  0.0 files/s  ..." + run.substr(14));
}

}  // namespace
