// tilemint-cli's progress line on a terminal: the built program run in a
// pseudo-terminal (util-linux script) of a given width, every line it drew
// read back from what the terminal received; and Ctrl-C typed into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cli_child.h"

namespace {

namespace fs = std::filesystem;
using namespace cli_child;

// The terminal's control sequences: ESC [ K (blank to the end of the row),
// which the program writes, and ESC [ n A (up n rows) and ESC [ J (blank to
// the end of the screen), which it must not. Their length at at, with the
// final byte in *command and n in *count; 0 where none starts.
size_t ControlAt(const std::string& text, size_t at, char* command, int* count) {
    if (text.compare(at, 2, "\033[") != 0) return 0;
    size_t end = at + 2;
    *count = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') *count = *count * 10 + (text[end++] - '0');
    if (end == text.size()) return 0;
    *command = text[end];
    return end + 1 - at;
}

std::string WithoutControls(const std::string& transcript) {
    std::string text;
    char command = 0;
    int count = 0;
    for (size_t at = 0; at < transcript.size();) {
        const size_t length = ControlAt(transcript, at, &command, &count);
        if (length == 0) text += transcript[at];
        at += std::max<size_t>(length, 1);
    }
    return text;
}

// What the terminal showed, cut at every \r and \n: each piece is what one
// stretch of the line held.
std::vector<std::string> PiecesOf(const std::string& withControls) {
    const std::string transcript = WithoutControls(withControls);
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
// line's start, \n to the next line, the control sequences do what they
// say, any other byte takes the cell under the cursor. A line that a real
// terminal would wrap comes out too long.
std::vector<std::string> ScreenOf(const std::string& transcript) {
    std::vector<std::string> lines(1);
    size_t row = 0;
    size_t column = 0;
    char command = 0;
    int count = 0;
    for (size_t at = 0; at < transcript.size(); ++at) {
        const char c = transcript[at];
        if (const size_t length = ControlAt(transcript, at, &command, &count)) {
            if (command == 'A') row -= std::min<size_t>(row, static_cast<size_t>(count));
            if (command == 'J') lines.resize(row + 1);
            if ((command == 'J' || command == 'K') && lines[row].size() > column) lines[row].resize(column);
            at += length - 1;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\n' && ++row == lines.size()) lines.emplace_back();
            column = 0;
            continue;
        }
        std::string& line = lines[row];
        if (line.size() <= column) line.resize(column + 1, ' ');
        line[column++] = c;
    }
    return lines;
}

// The terminal's "script" command line for the program with these
// arguments on a terminal of this size, its output caught in transcript;
// first, a command the terminal's shell runs before it.
std::string InTerminal(const char* size, const char* environment, const std::string& arguments,
                       const fs::path& transcript, const std::string& first = "") {
    const std::string program = "stty " + std::string(size) + " rows 24; " + first + "exec env " + environment +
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
        {"the terminal's width", "cols 60", "TERM=xterm ", 60},
        {"COLUMNS when the terminal cannot tell", "cols 0", "TERM=xterm COLUMNS=45 ", 45},
        {"a terminal without control sequences", "cols 60", "TERM=dumb ", 60},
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
        int percent = 0;
        for (const std::string& piece : pieces) {
            EXPECT_LT(piece.size(), c.columns) << "wraps: " << piece;
            const size_t sign = piece.find("% ");
            if (sign == std::string::npos) continue;
            lines.push_back(piece);
            const int drawn = std::atoi(piece.substr(sign - 3, 3).c_str());
            EXPECT_GE(drawn, percent) << "the percentage went back: " << piece;
            percent = drawn;
        }
        ASSERT_FALSE(lines.empty());
        const bool dumb = std::string(c.environment).find("dumb") != std::string::npos;
        EXPECT_EQ(ReadText(transcript).find('\033') == std::string::npos, dumb) << "control sequences, or none";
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

// At 20, 40 and 60 columns every line drawn ends with a whole field, never
// one cut short, and a file's failure on stderr starts a row of its own:
// the bar is blanked before it.
TEST(CliProgressTest, NarrowTerminals_WholeFieldsOnlyAndAFailureLineNeverJoinsTheBar) {
    const fs::path root = FreshTree();
    constexpr int kFiles = 30;
    for (int i = 0; i < kFiles; ++i) CopySample("Storm.jpg", root / "in" / ("photo-" + std::to_string(i) + ".jpg"));
    WriteText(root / "in" / "broken.jpg", "not a picture");
    // A line ends in the percentage, the count, the rate, the ETA or the path.
    const std::regex kWholeFields(R"((\d+%|  \d+/\d+|  \d+\.\d files/s|  ETA (\d+:)?\d+:\d\d|\.jpg)$)");
    for (const size_t columns : {20, 40, 60}) {
        SCOPED_TRACE(columns);
        const fs::path out = root / "out";
        fs::remove_all(out);
        const fs::path transcript = root / "transcript";
        const std::string size = "cols " + std::to_string(columns);
        const std::string command =
            InTerminal(size.c_str(), "", "--jobs 2 " + Quoted(root / "in") + " " + Quoted(out), transcript) +
            " < /dev/null";
        ASSERT_EQ(ExitCodeOf(std::system(command.c_str())), 1) << ReadText(transcript);
        const std::string text = ReadText(transcript);
        size_t bars = 0;
        for (const std::string& piece : PiecesOf(text)) {
            if (piece.find("% ") == std::string::npos && piece.back() != '%') continue;
            ++bars;
            EXPECT_LT(piece.size(), columns) << "wraps: " << piece;
            EXPECT_TRUE(std::regex_search(piece, kWholeFields)) << "a field cut: " << piece;
        }
        EXPECT_GT(bars, 0u) << text;
        const std::vector<std::string> screen = ScreenOf(text);
        const auto failure = std::find_if(screen.begin(), screen.end(), [](const std::string& line) {
            return line.find("broken.jpg: cannot decode") != std::string::npos;
        });
        ASSERT_NE(failure, screen.end()) << text;
        EXPECT_EQ(failure->rfind("tilemint-cli: ", 0), 0u) << *failure;
    }
    RemoveTree(root);
}

// A terminal made narrower under a drawn line wraps it onto several rows
// or, as xterm, the Linux console and screen do, cuts it: the next drawing
// blanks the row the cursor is on and no row above, which may be another
// line's (here the line above the bar, which the test's terminal keeps).
TEST(CliProgressTest, Narrowed_NoRowAboveTheLineIsBlanked) {
    const fs::path root = FreshTree();
    const fs::path in = root / "in" / "a-folder-with-a-name-longer-than-any-terminal-line-here";
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) CopySample("Storm.jpg", in / ("photo-" + std::to_string(i) + ".jpg"));
    const fs::path transcript = root / "transcript";
    const fs::path terminal = root / "terminal";
    const std::string command =
        InTerminal("cols 120", "TERM=xterm ", "--jobs 1 " + Quoted(root / "in") + " " + Quoted(root / "out"),
                   transcript, "tty > " + Quoted(terminal) + "; echo the-row-above; ");
    FILE* keys = popen(command.c_str(), "w");
    ASSERT_NE(keys, nullptr);
    // Until found(text) holds, the run's summary is drawn, or a minute has passed.
    const auto waitFor = [&transcript](const auto& found) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (std::string text = ReadText(transcript);
             !found(text) && text.find("converted ") == std::string::npos && std::chrono::steady_clock::now() < deadline;
             text = ReadText(transcript)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return found(ReadText(transcript));
    };
    const bool drawn = waitFor([](const std::string& text) { return text.find("% ") != std::string::npos; });
    std::string name = ReadText(terminal);
    name.erase(name.find_last_not_of('\n') + 1);
    const size_t before = ReadText(transcript).size();
    const bool narrowed = drawn && std::system(("stty -F " + name + " cols 40").c_str()) == 0;
    // A drawing at 40 columns: a bar's piece that fits them.
    const bool redrawn = narrowed && waitFor([before](const std::string& text) {
        const std::vector<std::string> pieces = PiecesOf(text.substr(std::min(before, text.size())));
        return std::any_of(pieces.begin(), pieces.end(), [](const std::string& piece) {
            return piece.find("% ") != std::string::npos && piece.size() < 40;
        });
    });
    const bool ended = ReadText(transcript).find("converted ") != std::string::npos;
    if (!ended) std::fputc('\x03', keys);  // Ctrl-C
    EXPECT_EQ(ExitCodeOf(pclose(keys)), ended ? 0 : 130);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(narrowed) << name;
    EXPECT_TRUE(redrawn) << ReadText(transcript);
    const std::string text = ReadText(transcript);
    EXPECT_EQ(text.find("\033[J"), std::string::npos) << "blanked below the row";
    EXPECT_FALSE(std::regex_search(text, std::regex("\033\\[[0-9]*A"))) << "went up a row";
    const std::vector<std::string> screen = ScreenOf(text);
    EXPECT_NE(std::find(screen.begin(), screen.end(), "the-row-above"), screen.end()) << text;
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
    // The bar was up after the first file: files that still began after the
    // Ctrl-C would make the run whole.
    EXPECT_LT(std::atoi(summary->c_str() + std::strlen("converted ")), kFiles) << *summary;
    ASSERT_NE(summary, screen.begin());
    const std::string& bar = *(summary - 1);
    EXPECT_NE(bar.find("% "), std::string::npos) << bar;
    EXPECT_EQ(bar.find("^C"), std::string::npos) << bar;
    RemoveTree(root);
}

}  // namespace
