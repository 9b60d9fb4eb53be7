// tilemint-cli's progress line on a terminal: the built program run in a
// pseudo-terminal (util-linux script) of a given width, every line it drew
// read back from what the terminal received; and a UTF-8 path cut to its
// tail by the cells its characters take.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

// What the terminal showed, cut at every \r and \n: each piece is what one
// stretch of the line held.
std::vector<std::string> PiecesOf(const std::string& transcript) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end = transcript.find_first_of("\r\n"); end != std::string::npos;
         end = transcript.find_first_of("\r\n", start)) {
        if (end > start) pieces.push_back(transcript.substr(start, end - start));
        start = end + 1;
    }
    if (start < transcript.size()) pieces.push_back(transcript.substr(start));
    return pieces;
}

TEST(CliProgressTest, Terminal_BarWithPercentThenEtaNeverWrapsSummaryOnItsOwnLine) {
    const fs::path root = FreshTree();
    // A folder name longer than the line: the path shows by its tail.
    const fs::path in = root / "in" / "a-folder-with-a-name-longer-than-any-terminal-line-here";
    constexpr int kFiles = 30;
    for (int i = 0; i < kFiles; ++i) CopySample("Storm.jpg", in / ("photo-" + std::to_string(i) + ".jpg"));
    const struct {
        const char* label;
        const char* size;         // for stty
        const char* environment;  // in front of the program
        size_t columns;
    } kCases[] = {
        {"the terminal's width", "cols 60", "", 60},
        {"COLUMNS when the terminal cannot tell", "cols 0", "COLUMNS=45 ", 45},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const fs::path out = root / "out";
        fs::remove_all(out);
        const std::string program = std::string(c.environment) + Quoted(TILEMINT_CLI_PATH) + " --jobs 2 " +
                                    Quoted(root / "in") + " " + Quoted(out);
        const std::string inTerminal = "stty " + std::string(c.size) + " rows 24; exec env " + program;
        const fs::path transcript = root / "transcript";
        const std::string command =
            "script -q -e -c '" + inTerminal + "' /dev/null < /dev/null > " + Quoted(transcript) + " 2>&1";
        ASSERT_EQ(ExitCodeOf(std::system(command.c_str())), 0) << ReadText(transcript);

        const std::vector<std::string> pieces = PiecesOf(ReadText(transcript));
        ASSERT_FALSE(pieces.empty());
        std::vector<std::string> lines;  // the bar's lines, as drawn
        for (const std::string& piece : pieces) {
            EXPECT_LT(piece.size(), c.columns) << "wraps: " << piece;
            if (piece.find("% ") != std::string::npos) lines.push_back(piece);
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().find("ETA"), std::string::npos) << "no rate yet: " << lines.front();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("  ETA ") != std::string::npos; }));
        EXPECT_NE(lines.back().find(" 100%  30/30  "), std::string::npos) << lines.back();
        EXPECT_NE(lines.front().find("  ..."), std::string::npos) << "the path's tail: " << lines.front();
        EXPECT_EQ(lines.front().substr(lines.front().size() - 4), ".jpg");
        EXPECT_EQ(pieces.back().rfind("converted 30, failed 0, skipped 0, ", 0), 0u) << pieces.back();
    }
    RemoveTree(root);
}

TEST(CliProgressTest, Utf8PathTail_WholeCharactersByTheirCells) {
    std::string run;
    for (int i = 0; i < 10; ++i) run += "\xE8\xA1\xA8";  // a kanji: three bytes, two cells
    const std::string path = "/pics/" + run;
    // 38 columns leave 35 cells, 23 of them for the figures and no bar: 10
    // for the path, "..." and a tail of 7 cells, 3 kanji.
    ProgressFigures figures;
    figures.done = 1;
    figures.total = 2;
    EXPECT_EQ(FormatProgressLine(figures, path.c_str(), 38), "  50%  1/2  0.0 files/s  ..." + run.substr(21));
}

}  // namespace
