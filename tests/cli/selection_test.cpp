// The share of a file and the K/N form that names one: the same split in
// both builds, so that Windows and Linux machines may share one library.
#include "cli/selection.h"

#include <gtest/gtest.h>

#include "tests/support/characters.h"
#include "tests/support/test_files.h"

namespace {

// Shares by the FNV-1a hash of the UTF-8 form with '/'; the folders are
// written with '/' here and reach ShareOf on the platform's separator. The
// Japanese names are in the build's encoding (code page 932 in the Windows
// build, whose tests run in it): they land in the same shares in both.
struct ShareCase {
    std::string folder;
    std::string name;
    int shares[4];  // of 2, 3, 4 and 7
};
const ShareCase kShareCases[] = {
    {"", "Storm.jpg", {2, 2, 4, 4}},
    {"a", "LadyBird.jpg", {2, 3, 4, 5}},
    {"a/b", "Garden.JPG", {1, 1, 3, 5}},
    {"x.jpg", "Fresh.jpg", {1, 2, 1, 3}},
    {SampleJapanesePicture().folder, SampleJapanesePicture().fileName, {2, 1, 2, 3}},
};
constexpr int kCounts[] = {2, 3, 4, 7};

TEST(ShareOf, StableHashOfTheSlashFormInEveryBuild) {
    for (const ShareCase& c : kShareCases) {
        SCOPED_TRACE(c.folder + "|" + c.name);
        for (size_t i = 0; i < std::size(kCounts); ++i) {
            EXPECT_EQ(ShareOf(Native(c.folder).c_str(), c.name.c_str(), kCounts[i]), c.shares[i]) << kCounts[i];
        }
        EXPECT_EQ(ShareOf(Native(c.folder).c_str(), c.name.c_str(), 1), 1);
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
