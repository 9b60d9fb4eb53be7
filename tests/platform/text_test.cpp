#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedForLine, ControlBytesAreEscapedInsideQuotesOthersLeftAsTheyAre) {
    const struct {
        const char* label;
        std::string text;
        std::string shown;
    } kCases[] = {
        {"plain", "in/a b/photo.jpg", "in/a b/photo.jpg"},
        {"quotes and backslashes alone", "C:\\in\\\"x\".jpg", "C:\\in\\\"x\".jpg"},
        {"bytes of other characters", "in/\xE8\xA1\xA8\x5C.jpg", "in/\xE8\xA1\xA8\x5C.jpg"},
        {"newline", "in/a\nb.jpg", "\"in/a\\nb.jpg\""},
        {"escape sequence", "in/\x1B[31mred.jpg", "\"in/\\033[31mred.jpg\""},
        {"tab, return, delete", "a\tb\rc\x7F", "\"a\\tb\\rc\\177\""},
        {"quote and backslash beside a control byte", "C:\\a\"\n", "\"C:\\\\a\\\"\\n\""},
        {"empty", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(QuotedForLine(c.text.c_str()), c.shown);
    }
}

}  // namespace
