#include "platform/glob.h"

#include <gtest/gtest.h>

namespace {

// fnmatch(3) with FNM_PATHNAME gives the same answer for every row.
TEST(MatchesGlob, ShellWildcardsThatNeverCrossASlash) {
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } kCases[] = {
        {"@eaDir", "@eaDir", true},
        {"@eaDir", "@eadir", false},  // letter case counts
        {"@eaDir", "x@eaDir", false},  // the whole text, not a part
        {"*.jpg", "a.jpg", true},
        {"*.jpg", ".jpg", true},  // a leading dot is no special case
        {"*.jpg", "a.JPG", false},
        {"._*", "._IMG_1.jpg", true},
        {"._*", "_IMG_1.jpg", false},
        {".Trash-*", ".Trash-1000", true},
        {".*", ".hidden", true},
        {".*", "visible", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // answered at once
        {"?.jpg", "a.jpg", true},
        {"?.jpg", "ab.jpg", false},
        {"*", "a/b", false},  // '*' stops at a '/'
        {"a/*", "a/b", true},
        {"a/*", "a/b/c", false},
        {"*/b", "a/b", true},
        {"a?b", "a/b", false},  // so does '?'
        {"a[/]b", "a/b", false},  // and a set
        {"*/*/c", "a/b/c", true},
        {"[abc].jpg", "b.jpg", true},
        {"[a-c].jpg", "d.jpg", false},
        {"[!a-c].jpg", "d.jpg", true},
        {"[^a-c].jpg", "b.jpg", false},
        {"[]].jpg", "].jpg", true},  // a ']' first is one of the set
        {"[a-].jpg", "-.jpg", true},  // and a '-' last
        {"[a", "[a", true},  // an unclosed '[' is itself
        {"\\*.jpg", "*.jpg", true},
        {"\\*.jpg", "a.jpg", false},
        {"a\\", "a\\", true},  // a '\' at the end is itself
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        EXPECT_EQ(MatchesGlob(c.pattern, c.text), c.matches);
    }
}

}  // namespace
