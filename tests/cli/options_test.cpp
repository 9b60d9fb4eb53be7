#include "cli/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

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
