/*
 * Feeds ReadCommandLine a table of argument lists, each with a fresh job, and compares the folder
 * and number it leaves there.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandLineCase {
    const char* label;
    std::vector<std::string> arguments;  // after the program's path
    std::string inputRoot;
    int32_t recurse;  // 1 unless a number is given
};

// kMaxPath bytes, 260 in the window's build: no room for the zero.
const std::string kLongFolder = "D:\\" + std::string(kMaxPath - 3, 'a');

// A lone argument is split at its first comma: D:\a,b,c gives the folder D:\a, and the rest, b,c,
// starts with no digit and so reads as 0. With a second argument the number comes from that one.
const CommandLineCase kCases[] = {
    {"none", {}, "", 1},
    {"folder", {"D:\\photos"}, "D:\\photos", 1},
    {"folder with blanks", {"D:\\my photos"}, "D:\\my photos", 1},
    {"comma and zero", {"D:\\photos,0"}, "D:\\photos", 0},
    {"comma, no digits", {"D:\\a,b,c"}, "D:\\a", 0},
    {"comma only", {",3"}, "", 3},
    {"atoi skips blanks, stops at a letter", {"D:\\x, -12z"}, "D:\\x", -12},
    {"two arguments keep the comma", {"D:\\x,y", "5"}, "D:\\x,y", 5},
    {"further arguments ignored", {"D:\\x", "7", "9"}, "D:\\x", 7},
    {"folder of kMaxPath - 1 bytes", {kLongFolder.substr(1)}, kLongFolder.substr(1), 1},
    {"folder of kMaxPath bytes not taken", {kLongFolder}, "", 1},
    {"long folder before a comma not taken", {kLongFolder + ",0"}, "", 0},
};

TEST(ReadCommandLine, FolderIntoInputRootNumberIntoRecurse) {
    for (const CommandLineCase& c : kCases) {
        SCOPED_TRACE(c.label);
        std::vector<const char*> argv = {"Tilemint.exe"};
        // argv borrows the table's strings, which outlive the call.
        for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
        ConversionJob job{};
        // Starting at 1, not the zeroed 0, tells a number left alone from one read as 0.
        job.settings.recurse = 1;
        ReadCommandLine(static_cast<int>(argv.size()), argv.data(), &job);
        EXPECT_EQ(std::string(job.settings.inputRoot), c.inputRoot);
        EXPECT_EQ(job.settings.recurse, c.recurse);
        EXPECT_EQ(job.settings.outputRoot[0], '\0');
    }
}

}  // namespace
