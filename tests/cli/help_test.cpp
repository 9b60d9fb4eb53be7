/*
 * Holds the help text and the man page to one source, the option table kOptionSpecs. LinesOf cuts
 * both texts into lines for the tests. The help is formatted at several widths and searched for
 * what must survive wrapping, while the man page source is parsed for its option names and
 * compared with the table as sorted lists.
 */
#include "cli/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "tests/support/test_files.h"

namespace {

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final newline adds no empty line, but blank lines between others are kept: "a\n\nb\n"
    // gives "a", "" and "b".
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Every line fits the width asked (the narrowest when less is asked, the
// widest when more is), and every option of the table and every group's
// title is there, in order.
TEST(FormatHelp, FitsTheWidthNamesEveryOptionGroupedEndsWithExamples) {
    size_t widestLine = 0;
    for (const int columns : {20, 40, 57, 80, 132, 200}) {
        SCOPED_TRACE(columns);
        const std::string help = FormatHelp(columns);
        for (const std::string& line : LinesOf(help)) {
            EXPECT_LE(line.size(), static_cast<size_t>(std::clamp(columns, kNarrowestHelp, kWidestHelp))) << line;
            widestLine = std::max(widestLine, line.size());
        }
        size_t at = 0;
        for (const char* title : {"What to convert:", "How:", "Output, report and progress:", "Limits:", "Examples:"}) {
            // Each search starts where the previous title was found, so a title out of order is
            // missed; after one miss, at is npos and the later titles fail too.
            at = help.find(std::string("\n") + title + "\n", at);
            EXPECT_NE(at, std::string::npos) << title;
        }
        for (size_t i = 0; i < kOptionSpecCount; ++i) {
            const OptionSpec& spec = kOptionSpecs[i];
            const std::string label =
                std::string(" ") + spec.longName + (spec.valueName ? std::string(" ") + spec.valueName : "");
            const size_t found = help.find(label);
            ASSERT_NE(found, std::string::npos) << label;
            // Only the first match is looked at, and it must end there: a longer option name
            // beginning with this label does not count as the option.
            EXPECT_TRUE(help[found + label.size()] == ' ' || help[found + label.size()] == '\n') << label;
        }
    }
    EXPECT_NE(FormatHelp(80).find("  -j, --jobs N"), std::string::npos);
    EXPECT_GT(widestLine, 90u) << "the room of a wide terminal is used";
}

// A command too long for the line goes on behind " \": joined, it is the
// same command at any width.
TEST(FormatHelp, ExampleCommandsWrapIntoLinesAShellJoins) {
    const auto commandsAt = [](int columns) {
        std::string help = FormatHelp(columns);
        help = help.substr(help.find("\nExamples:\n"));
        std::string commands;
        // Each pass replaces the backslash, the newline and the next line's indent with one space.
        // This must precede the filter below, which judges a line by its indent and could take a
        // continuation for a command.
        for (size_t at = help.find(" \\\n"); at != std::string::npos; at = help.find(" \\\n")) {
            const size_t next = help.find_first_not_of(' ', at + 3);
            help.replace(at, next - at, " ");
        }
        for (const std::string& line : LinesOf(help)) {
            if (line.compare(0, 4, "    ") == 0) commands += line.substr(4) + "\n";
        }
        return commands;
    };
    const std::string wide = commandsAt(200);
    EXPECT_EQ(std::count(wide.begin(), wide.end(), '\n'), 4);
    EXPECT_EQ(commandsAt(40), wide);
    // Without a wrapped command at 40 columns, the equality above would say nothing about joining.
    EXPECT_NE(FormatHelp(40).find(" \\\n"), std::string::npos) << "the narrow help wraps a command";
}

// The man page's OPTIONS are the table's options, each once: an option added
// or renamed in one and not the other fails here.
TEST(ManPage, DescribesEveryOptionOfTheTableAndNoOther) {
    const std::vector<uint8_t> page = ReadWholeFile(SourcePath("docs/tilemint-cli.1"));
    const std::vector<std::string> lines = LinesOf(std::string(page.begin(), page.end()));
    std::vector<std::string> described;
    // In the page's source a hyphen is written "\-", so "\-\-no\-recurse" matches whole and
    // becomes "--no-recurse" below; a comma or space ends a name.
    const std::regex name(R"(\\-(\\-[a-z]|[a-zA-Z])(\\-|[a-z])*)");
    bool inOptions = false;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind(".SH", 0) == 0) inOptions = lines[i] == ".SH OPTIONS";
        if (!inOptions || lines[i] != ".TP") continue;
        const std::string& term = lines[i + 1];
        for (auto it = std::sregex_iterator(term.begin(), term.end(), name); it != std::sregex_iterator(); ++it) {
            described.push_back(std::regex_replace(it->str(), std::regex(R"(\\-)"), "-"));
        }
    }
    std::vector<std::string> table;
    for (size_t i = 0; i < kOptionSpecCount; ++i) {
        if (kOptionSpecs[i].shortName) table.push_back(kOptionSpecs[i].shortName);
        table.push_back(kOptionSpecs[i].longName);
    }
    // Sorting drops the order but keeps duplicates, so an option described twice fails as well.
    std::sort(described.begin(), described.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(described, table);
}

}  // namespace
