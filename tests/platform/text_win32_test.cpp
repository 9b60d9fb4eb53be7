// Cutting texts of the window build, in code page 932: a double-byte
// character is kept whole or dropped whole, whatever its second byte.
#include "platform/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kHyou = "\x95\x5C";  // a kanji whose second byte is a backslash's
const std::string kKan = "\x8A\xB7";   // a kanji whose second byte is a lead byte too
const std::string kHalfWidthKa = "\xB6";  // a single-byte katakana, not a lead byte

TEST(Win32Text, CutsKeepDoubleByteCharactersWhole) {
    ASSERT_EQ(GetACP(), 932u);
    struct Case { std::string text; size_t limit; size_t kept; };
    const Case cases[] = {
        {"abc", 5, 3},
        {"abc", 2, 2},
        {kHyou, 1, 0},
        {kHyou, 2, 2},
        {"a" + kHyou, 2, 1},
        {kKan + kKan, 3, 2},
        {kKan + kHyou + "x", 4, 4},
        {kHalfWidthKa + kHyou, 2, 1},
        {kHalfWidthKa + kHalfWidthKa + "x", 2, 2},
        {"", 3, 0},
        {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.text) << " in " << c.limit);
        EXPECT_EQ(WholeCharacterBytes(c.text.c_str(), c.limit), c.kept);
        char copy[16];
        memset(copy, 'Z', sizeof copy);
        CopyText(copy, c.limit + 1, c.text.c_str());
        EXPECT_EQ(std::string(copy), c.text.substr(0, c.kept));
    }
}

}  // namespace
