#include "batch/exclusion.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace {

// Paths are written with '/', which stands for the platform separator.
TEST(IsExcludedEntry, NameOrPathRelativeToTheRootFoldersOnlyWithATrailingSlash) {
    const struct {
        const char* pattern;
        const char* relativePath;
        bool isFolder;
        bool excluded;
    } kCases[] = {
        {"@eaDir", "@eaDir", true, true},
        {"@eaDir", "2019/trip/@eaDir", true, true},  // by name, at any depth
        {"@eaDir", "2019/@eaDir.jpg", false, false},
        {"._*", "2019/._IMG_1.jpg", false, true},
        {".*", "2019/.thumbnails", true, true},
        {"2019/trip", "2019/trip", true, true},  // with a '/': the path relative to IN
        {"2019/trip", "old/2019/trip", true, false},
        {"/2019/trip", "2019/trip", true, true},  // a leading '/' is IN
        {"2019/*.jpg", "2019/a.jpg", false, true},
        {"2019/*.jpg", "2019/trip/a.jpg", false, false},
        {"*/raw", "2019/raw", true, true},
        {"raw/", "2019/raw", true, true},  // folders only
        {"raw/", "2019/raw", false, false},
        {"2019/raw/", "2019/raw", true, true},
        // "**" as a part: any number of folders, as gitignore, fd and rg read it.
        {"**/@eaDir", "@eaDir", true, true},
        {"**/@eaDir", "2019/trip/@eaDir", true, true},
        {"**/@eaDir", "2019/trip/@eaDir.jpg", false, false},
        {"2019/**/raw", "2019/raw", true, true},
        {"2019/**/raw", "2019/a/b/raw", true, true},
        {"2019/**/raw", "2018/a/raw", true, false},
        {"2019/**/*.jpg", "2019/a/IMG_1.jpg", false, true},
        {"2019/**", "2019/a/IMG_1.jpg", false, true},  // everything below
        {"2019/**", "2019", true, false},              // but not the folder itself
        {"/**/raw/", "2019/a/raw", true, true},
        {"**/a/**/b", "x/a/y/a/z/q", false, false},
        {"2019/a**", "2019/abc", true, true},  // "**" within a part: a '*'
        {"2019/a**", "2019/a/b", false, false},
        {"./2019", "2019", true, false},  // warned of, never matched
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.relativePath);
        EXPECT_EQ(IsExcludedEntry({c.pattern}, Native(c.relativePath).c_str(), c.isFolder), c.excluded);
        EXPECT_FALSE(IsExcludedEntry({}, Native(c.relativePath).c_str(), c.isFolder)) << "excluded by default";
    }
}

// A list's entry is passed over as the walk would pass it over.
TEST(IsExcludedPath, AFileOfAnExcludedFolderIsExcluded) {
    const ExcludePatterns patterns = {"@eaDir", "2019/raw", "*.tmp.jpg"};
    EXPECT_TRUE(IsExcludedPath(patterns, Native("2019/@eaDir/SYNOPHOTO_THUMB.jpg").c_str()));
    EXPECT_TRUE(IsExcludedPath(patterns, Native("2019/raw/a/b.jpg").c_str()));
    EXPECT_TRUE(IsExcludedPath(patterns, Native("2019/x.tmp.jpg").c_str()));
    EXPECT_FALSE(IsExcludedPath(patterns, Native("2019/rawer/b.jpg").c_str()));
    EXPECT_FALSE(IsExcludedPath(patterns, "b.jpg"));
}

// What never matches is told apart from what may: the run warns of it.
TEST(WhyPatternNeverMatches, EmptyOrWithAPartNoRelativePathHas) {
    const struct {
        const char* pattern;
        bool never;
    } kCases[] = {
        {"", true},       {"/", true},          {"./2013", true},     {"2013/./a", true}, {"../2013", true},
        {"a//b", true},   {".", true},          {"2013", false},      {"/2013/", false},  {".*", false},
        {"**/a", false},  {"2013/**", false},   {"...", false},       {"a/.b/", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(WhyPatternNeverMatches(c.pattern) != nullptr, c.never);
    }
}

}  // namespace
