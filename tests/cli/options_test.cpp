#include "cli/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The options a run was given, where they differ from the defaults: a
// short text a table row can hold.
std::string Described(const CliOptions& options, const CliOptions& defaults) {
    std::string text;
    const struct {
        bool on;
        const char* name;
    } kSwitches[] = {
        {!options.crop, "shrink"},        {!options.recurse, "no-recurse"}, {options.update, "update"},
        {options.deleteOrphans, "delete"}, {options.dryRun, "dry-run"},     {options.quiet, "quiet"},
        {options.verbose, "verbose"},      {options.nullSeparated, "null"},
    };
    for (const auto& flag : kSwitches) {
        if (flag.on) text += std::string(flag.name) + " ";
    }
    if (options.jobs != defaults.jobs) text += "jobs=" + std::to_string(options.jobs) + " ";
    if (options.shard.count != 1) {
        text += "shard=" + std::to_string(options.shard.index) + "/" + std::to_string(options.shard.count) + " ";
    }
    for (const std::string& pattern : options.exclude) text += "exclude=" + pattern + " ";
    if (!options.filesFrom.empty()) text += "files-from=" + options.filesFrom + " ";
    if (!options.report.empty()) text += "report=" + options.report + " ";
    return text + "in=" + options.input + " out=" + options.output;
}

// What a command line comes to: the options of a run (and what it warned
// of on stderr), a usage error's first line, or "exit 0" for an answer.
std::string OutcomeOf(std::vector<std::string> words) {
    std::vector<char*> argv;
    static char program[] = "tilemint-cli";
    argv.push_back(program);
    for (std::string& word : words) argv.push_back(&word[0]);
    CliOptions defaults;
    char in[] = "in";
    char out[] = "out";
    char* plain[] = {program, in, out};
    EXPECT_EQ(ParseCliOptions(3, plain, &defaults), ParseOutcome::kRun);
    CliOptions options;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const ParseOutcome outcome = ParseCliOptions(static_cast<int>(argv.size()), argv.data(), &options);
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    if (outcome == ParseOutcome::kExitSuccess) return "exit 0";
    if (outcome == ParseOutcome::kRun) return Described(options, defaults) + (err.empty() ? "" : " | " + err);
    const std::string kTry = "\nTry 'tilemint-cli --help'.\n";
    EXPECT_EQ(err.substr(err.size() - std::min(err.size(), kTry.size())), kTry) << "usage error's form";
    return "usage: " + err.substr(0, err.find('\n'));
}

// The command line's grammar as GNU getopt_long has it: options anywhere
// before "--", nothing behind it an option; an option given again takes its
// last value (the list of --exclude adds up); an on/off option takes none.
TEST(ParseCliOptions, TheGrammarAsGnuToolsHaveIt) {
    const struct {
        std::vector<std::string> words;
        const char* outcome;
    } kCases[] = {
        {{"in", "out"}, "in=in out=out"},
        {{"--shrink", "-j", "3", "--update", "in", "out"}, "shrink update jobs=3 in=in out=out"},
        {{"in", "out", "--jobs=5", "-qn"}, "dry-run quiet jobs=5 in=in out=out"},
        {{"-nj4", "in", "out"}, "dry-run jobs=4 in=in out=out"},
        {{"-nj", "4", "in", "out"}, "dry-run jobs=4 in=in out=out"},
        // "--" ends the options: a folder may start with a dash.
        {{"--", "-in", "-out"}, "in=-in out=-out"},
        {{"-v", "--", "--jobs", "--"}, "verbose in=--jobs out=--"},
        {{"in", "--", "--update"}, "in=in out=--update"},
        {{"in", "out", "--", "-x"}, "usage: tilemint-cli: extra operand '-x'"},
        // A dash inside a folder's name is no option, wherever it stands.
        {{"a-b", "n-"}, "in=a-b out=n-"},
        {{"-n-", "in", "out"}, "usage: tilemint-cli: invalid option -- '-'"},
        {{"--", "in", "out", "--"}, "usage: tilemint-cli: extra operand '--'"},
        // The last of an option given again wins; each value is still checked.
        {{"--jobs", "3", "--jobs", "4", "in", "out"}, "jobs=4 in=in out=out"},
        {{"--shard", "1/2", "--shard=2/3", "in", "out"}, "shard=2/3 in=in out=out"},
        {{"--report", "a", "--report", "b", "in", "out"}, "report=b in=in out=out"},
        {{"--update", "--update", "-q", "--quiet", "in", "out"}, "update quiet in=in out=out"},
        {{"--jobs", "0", "--jobs", "4", "in", "out"}, "usage: tilemint-cli: --jobs: '0' is not a count from 1 to 256"},
        {{"--exclude", "a", "--exclude=b", "in", "out"}, "exclude=a exclude=b in=in out=out"},
        // An option's value is the next word, whatever it looks like.
        {{"--exclude", "--update=x", "--report", "--", "in", "out"}, "exclude=--update=x report=-- in=in out=out"},
        {{"--jobs=", "in", "out"}, "usage: tilemint-cli: --jobs: '' is not a count from 1 to 256"},
        {{"--report=", "in", "out"}, "usage: tilemint-cli: --report: an empty path"},
        // An on/off option takes no value, not even one it would agree with.
        {{"--update=yes", "in", "out"}, "usage: tilemint-cli: option '--update' doesn't allow an argument"},
        {{"--dry-run=no", "in", "out"}, "usage: tilemint-cli: option '--dry-run' doesn't allow an argument"},
        {{"in", "out", "--update=true"}, "usage: tilemint-cli: option '--update' doesn't allow an argument"},
        {{"--quiet=", "in", "out"}, "usage: tilemint-cli: option '--quiet' doesn't allow an argument"},
        {{"--help=1"}, "usage: tilemint-cli: option '--help' doesn't allow an argument"},
        {{"--fast=1", "in", "out"}, "usage: tilemint-cli: unrecognized option '--fast=1'"},
        {{"--help", "--jobs", "3"}, "exit 0"},
        // A pattern that can never match is warned of once; the run goes on.
        {{"--exclude", "", "--exclude", "./2013", "--exclude", "./2013", "in", "out"},
         "exclude= exclude=./2013 exclude=./2013 in=in out=out | "
         "tilemint-cli: warning: --exclude '' never matches: it names no file or folder\n"
         "tilemint-cli: warning: --exclude './2013' never matches: paths relative to IN have no '.', '..' or empty "
         "parts\n"},
    };
    for (const auto& c : kCases) {
        std::string line;
        for (const std::string& word : c.words) line += "[" + word + "] ";
        SCOPED_TRACE(line);
        EXPECT_EQ(OutcomeOf(c.words), c.outcome);
    }
}

TEST(ParseMemorySize, BytesOrPowersOf1024ByTheirLetter) {
    const struct {
        const char* text;
        bool ok;
        size_t bytes;
    } kCases[] = {
        {"512M", true, size_t{512} << 20},
        {"2G", true, size_t{2} << 30},
        {"2g", true, size_t{2} << 30},
        {"1T", true, size_t{1} << 40},
        {"640k", true, 640 << 10},
        {"1000000", true, 1000000},
        {"0", false, 0},
        {"0G", false, 0},
        {"", false, 0},
        {"G", false, 0},
        {"2GB", false, 0},
        {"1.5G", false, 0},
        {"-1G", false, 0},
        {" 2G", false, 0},
        {"2P", false, 0},
        {"99999999999999999999", false, 0},
        {"16777216T", false, 0},  // 2^64 bytes
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        size_t bytes = 0;
        EXPECT_EQ(ParseMemorySize(c.text, &bytes), c.ok);
        EXPECT_EQ(bytes, c.bytes) << "untouched when refused";
    }
}

// The size reaches the run's options, as given or by its letter.
TEST(ParseCliOptions, MemoryBudgetIsTheOptionsSize) {
    const struct {
        std::vector<std::string> words;
        size_t bytes;
    } kCases[] = {
        {{"in", "out"}, 0},
        {{"--memory-budget", "512M", "in", "out"}, size_t{512} << 20},
        {{"--memory-budget=3000000", "in", "out"}, 3000000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.words.size());
        std::vector<std::string> words = c.words;
        std::string program = "tilemint-cli";
        std::vector<char*> argv = {&program[0]};
        for (std::string& word : words) argv.push_back(&word[0]);
        CliOptions options;
        ASSERT_EQ(ParseCliOptions(static_cast<int>(argv.size()), argv.data(), &options), ParseOutcome::kRun);
        EXPECT_EQ(options.memoryBudget, c.bytes);
    }
}

}  // namespace
