// tilemint-cli's progress line on a terminal: the built program run in a
// pseudo-terminal (util-linux script) of a given width, every line it drew
// read back from what the terminal received; and Ctrl-C typed into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// The lines a terminal that never wraps would show: \r goes back to the
// line's start, \n to the next line, any other byte takes the cell under
// the cursor. A line that a real terminal would wrap comes out too long.
std::vector<std::string> ScreenOf(const std::string& transcript) {
    std::vector<std::string> lines(1);
    size_t column = 0;
    for (const char c : transcript) {
        if (c == '\r' || c == '\n') {
            if (c == '\n') lines.emplace_back();
            column = 0;
            continue;
        }
        std::string& line = lines.back();
        if (line.size() <= column) line.resize(column + 1, ' ');
        line[column++] = c;
    }
    return lines;
}

// The terminal's "script" command line for the program with these
// arguments on a terminal of this size, its output caught in transcript.
std::string InTerminal(const char* size, const char* environment, const std::string& arguments,
                       const fs::path& transcript) {
    const std::string program = "stty " + std::string(size) + " rows 24; exec env " + environment +
                                Quoted(TILEMINT_CLI_PATH) + " " + arguments;
    return "script -q -e -c '" + program + "' /dev/null > " + Quoted(transcript) + " 2>&1";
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
        const fs::path transcript = root / "transcript";
        const std::string command =
            InTerminal(c.size, c.environment, "--jobs 2 " + Quoted(root / "in") + " " + Quoted(out), transcript) +
            " < /dev/null";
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

// The terminal echoes ^C behind the bar; the bar is drawn once more over it,
// and the summary follows on a line of its own.
TEST(CliProgressTest, CtrlC_TheBarIsDrawnCleanOverTheEchoBeforeTheSummary) {
    const fs::path root = FreshTree();
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) CopySample("Storm.jpg", root / "in" / ("photo-" + std::to_string(i) + ".jpg"));
    const fs::path transcript = root / "transcript";
    const std::string command =
        InTerminal("cols 60", "", "--jobs 1 " + Quoted(root / "in") + " " + Quoted(root / "out"), transcript);
    // What is written to script goes to the terminal as typed keys.
    FILE* keys = popen(command.c_str(), "w");
    ASSERT_NE(keys, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadText(transcript).find("% ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::fputc('\x03', keys);  // Ctrl-C
    EXPECT_EQ(ExitCodeOf(pclose(keys)), 130);

    const std::string text = ReadText(transcript);
    EXPECT_NE(text.find("^C"), std::string::npos) << "the terminal echoed no ^C: " << text;
    const std::vector<std::string> screen = ScreenOf(text);
    for (const std::string& line : screen) EXPECT_LT(line.size(), 60u) << "wraps: " << line;
    const auto summary = std::find_if(screen.begin(), screen.end(),
                                      [](const std::string& line) { return line.rfind("converted ", 0) == 0; });
    ASSERT_NE(summary, screen.end()) << text;
    ASSERT_NE(summary, screen.begin());
    const std::string& bar = *(summary - 1);
    EXPECT_NE(bar.find("% "), std::string::npos) << bar;
    EXPECT_EQ(bar.find("^C"), std::string::npos) << bar;
    RemoveTree(root);
}

}  // namespace
