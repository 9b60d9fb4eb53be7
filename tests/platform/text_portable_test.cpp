// Cutting texts of the portable build, in UTF-8: a character of two, three
// or four bytes is kept whole or dropped whole.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string kTwo = "\xC3\xA9";           // e with acute
const std::string kThree = "\xE8\xA1\xA8";     // a kanji
const std::string kFour = "\xF0\x9F\x93\xB7";  // a camera

TEST(PortableText, CutsKeepUtf8CharactersWhole) {
    struct Case { std::string text; size_t limit; size_t kept; };
    const Case cases[] = {
        {"abc", 5, 3},
        {"abc", 2, 2},
        {kTwo, 1, 0},
        {"a" + kTwo, 2, 1},
        {kThree + kThree, 5, 3},
        {kThree + kThree, 6, 6},
        {kFour + "x", 3, 0},
        {kFour + "x", 4, 4},
        {"ab" + kFour, 5, 2},
        {"", 3, 0},
        {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.text) << " in " << c.limit);
        EXPECT_EQ(WholeCharacterBytes(c.text.c_str(), c.limit), c.kept);
        char copy[16];
        std::memset(copy, 'Z', sizeof copy);
        CopyText(copy, c.limit + 1, c.text.c_str());
        EXPECT_EQ(std::string(copy), c.text.substr(0, c.kept));
    }
}

}  // namespace
