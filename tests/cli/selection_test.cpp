// The share of a file and the K/N form that names one: the same split in
// both builds, so that Windows and Linux machines may share one library.
#include "cli/selection.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace {

// Shares by the FNV-1a hash of the '/' form; the folders are written with
// '/' here and reach ShareOf on the platform's separator. 0x95 0x5C is one
// CP932 character whose trail byte is a backslash: the Windows build reads
// it as a character (its tests run in code page 932), not as a separator.
struct ShareCase {
    const char* folder;
    const char* name;
    int shares[4];  // of 2, 3, 4 and 7
};
const ShareCase kShareCases[] = {
    {"", "Storm.jpg", {2, 2, 4, 4}},
    {"a", "LadyBird.jpg", {2, 3, 4, 5}},
    {"a/b", "Garden.JPG", {1, 1, 3, 5}},
    {"x.jpg", "Fresh.jpg", {1, 2, 1, 3}},
    {"\x95\x5C", "Photo.jpg", {1, 3, 3, 3}},
};
constexpr int kCounts[] = {2, 3, 4, 7};

TEST(ShareOf, StableHashOfTheSlashFormInEveryBuild) {
    for (const ShareCase& c : kShareCases) {
        SCOPED_TRACE(std::string(c.folder) + "|" + c.name);
        for (size_t i = 0; i < std::size(kCounts); ++i) {
            EXPECT_EQ(ShareOf(Native(c.folder).c_str(), c.name, kCounts[i]), c.shares[i]) << kCounts[i];
        }
        EXPECT_EQ(ShareOf(Native(c.folder).c_str(), c.name, 1), 1);
    }
}

TEST(ParseShard, TakesKOfNFromOneToN) {
    const struct {
        const char* text;
        bool ok;
        int index, count;
    } kCases[] = {
        {"1/1", true, 1, 1},     {"3/4", true, 3, 4},   {"4/4", true, 4, 4},  {"12/100", true, 12, 100},
        {"0/4", false, 0, 0},    {"5/4", false, 0, 0},  {"1/0", false, 0, 0}, {"-1/4", false, 0, 0},
        {"1/4x", false, 0, 0},   {" 1/4", false, 0, 0}, {"1", false, 0, 0},   {"/4", false, 0, 0},
        {"1/", false, 0, 0},     {"1/2/3", false, 0, 0}, {"", false, 0, 0},
        {"1/99999999999", false, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        Shard shard;
        ASSERT_EQ(ParseShard(c.text, &shard), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(shard.index, c.index);
        EXPECT_EQ(shard.count, c.count);
    }
}

}  // namespace
