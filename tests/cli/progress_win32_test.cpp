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
    // 41 columns leave 22 bytes for the path: "..." and a tail of 19, which
    // would start at a second byte; the tail keeps 9 whole characters.
    char line[128];
    FormatProgressLine(1, 2, 0.0, path.c_str(), 41, line, sizeof line);
    EXPECT_EQ(std::string(line), "[1/2] 0.0 files/s ..." + run.substr(2));
}

}  // namespace
