#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/characters.h"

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

TEST(CopyText, CutsBehindTheLastWholeCharacter) {
    // Every pair of the build's sample characters between two letters, cut
    // at every length.
    for (const std::string& first : SampleCharacters()) {
        for (const std::string& second : SampleCharacters()) {
            const std::vector<std::string> characters = {"a", first, second, "b"};
            std::string text;
            for (const std::string& character : characters) text += character;
            for (size_t limit = 0; limit <= text.size(); ++limit) {
                SCOPED_TRACE(testing::Message() << testing::PrintToString(text) << " in " << limit);
                size_t kept = 0;
                for (const std::string& character : characters) {
                    if (kept + character.size() > limit) break;
                    kept += character.size();
                }
                EXPECT_EQ(WholeCharacterBytes(text.c_str(), limit), kept);
                char copy[16];
                CopyText(copy, limit + 1, text.c_str());
                EXPECT_EQ(std::string(copy), text.substr(0, kept));
            }
        }
    }
}

TEST(IsUtf8, WellFormedOnlyNoOverlongNoSurrogateNothingBeyondTheLastCharacter) {
    const struct {
        const char* label;
        std::string text;
        bool utf8;
    } kCases[] = {
        {"ASCII", "in/a.jpg", true},
        {"two, three and four bytes", "\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x93\xB7", true},
        {"the last character", "\xF4\x8F\xBF\xBF", true},
        {"empty", "", true},
        {"a byte that leads nothing", "x\xFF.jpg", false},
        {"a stray continuation byte", "\x80", false},
        {"a character cut short", "\xE8\xA1", false},
        {"a lead byte before ASCII", "\xE8" "a", false},
        {"an overlong slash", "\xC0\xAF", false},
        {"an overlong three-byte form", "\xE0\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"code page 932", "\x95\x5C", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(IsUtf8(c.text), c.utf8);
    }
}

}  // namespace
