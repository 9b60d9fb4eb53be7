/*
 * Checks how two path parts are joined into a buffer of a given size, and how a path is reduced to
 * what lies below a root folder. The join tests look at both the returned flag and the text left
 * in the buffer. The cases work on text alone and create no files.
 */
#include "platform/path_join.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/test_files.h"

namespace {

// Cases are written with '/', which stands for the platform separator.
TEST(JoinPathText, OneSeparatorBetweenPartsAndNoneForAnEmptyOne) {
    const struct {
        const char* label;
        const char* a;
        const char* b;
        const char* joined;
    } kCases[] = {
        {"plain", "in/tree", "a.jpg", "in/tree/a.jpg"},
        {"a root with its separator", "/", "a.jpg", "/a.jpg"},
        {"empty b", "in", "", "in"},
        {"empty a", "", "a/b.jpg", "a/b.jpg"},
        {"both empty", "", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // Starts non-empty so that the "both empty" case proves the join wrote an empty string.
        char joined[kMaxPath] = "dirty";
        ASSERT_TRUE(JoinPathText(joined, sizeof joined, Native(c.a).c_str(), Native(c.b).c_str()));
        EXPECT_EQ(joined, Native(c.joined));
    }
}

// What does not fit is refused whole, never cut: a cut path names another file.
TEST(JoinPathText, RefusesAResultThatDoesNotFitItsBuffer) {
    const std::string name(254, 'n');  // "in" + separator + 254 + ".jpg" = 261 bytes
    // 262 holds the 261 bytes and the terminating zero, 261 is one short, and 1 has room for the
    // zero alone.
    for (const size_t size : {size_t{262}, size_t{261}, size_t{1}}) {
        SCOPED_TRACE(size);
        std::vector<char> joined(size, 'x');
        const bool fits = JoinPathText(joined.data(), joined.size(), "in", (name + ".jpg").c_str());
        EXPECT_EQ(fits, size == 262);
        // The buffer began as all 'x', so an empty string here means the refusing call wrote a
        // zero at its start.
        EXPECT_EQ(std::string(joined.data()), fits ? Native("in/") + name + ".jpg" : "");
    }
}

TEST(JoinPathText, DestinationMayBeEitherPart) {
    char path[kMaxPath] = {};
    char name[kMaxPath] = "b.jpg";
    ASSERT_TRUE(JoinPathText(path, sizeof path, Native("in/a").c_str(), ""));
    ASSERT_TRUE(JoinPathText(path, sizeof path, path, name));
    EXPECT_EQ(path, Native("in/a/b.jpg"));
    // Here the second part must move three bytes along in its own buffer before "in/" can take its
    // place.
    ASSERT_TRUE(JoinPathText(name, sizeof name, Native("in").c_str(), name));
    EXPECT_EQ(name, Native("in/b.jpg"));
}

TEST(PathInsideRoot, ThePartBehindTheRootOrThePathAsItIs) {
    const std::string root = Native("in/tree");
    const struct {
        const char* label;
        std::string root;
        std::string path;
        std::string inside;
    } kCases[] = {
        {"a file below", root, Native("in/tree/a/b.jpg"), Native("a/b.jpg")},
        {"the root itself", root, root, ""},
        {"a root with its separator", Native("in/tree/"), Native("in/tree/b.jpg"), "b.jpg"},
        {"a longer name beside the root", root, Native("in/treetop/b.jpg"), Native("in/treetop/b.jpg")},
        {"elsewhere", root, Native("../b.jpg"), Native("../b.jpg")},
        {"no root", "", "b.jpg", "b.jpg"},
    };
    // "in/treetop" begins with the root's text, but a 't' follows where a separator should, so
    // that path comes back whole.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PathInsideRoot(c.root.c_str(), c.path.c_str()), c.inside);
    }
}

}  // namespace
