/*
 * Checks how names are quoted for one line of output, cut to a byte limit, turned into UTF-8 and
 * compared without regard to letter case. Rows that hold in both encodings are written out here,
 * and the rest come from the sample functions of the support header, so the same loops run over
 * the characters of the build at hand. Each loop puts its case into a SCOPED_TRACE, so that a
 * failure names its row.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/support/characters.h"

namespace {

TEST(QuotedForLine, ControlsAndNonCharactersAreEscapedInsideQuotesCharactersKeptWhole) {
    // What both encodings share: ASCII, and the bytes of an ordinary name.
    const QuotedName kShared[] = {
        {"plain", "in/a b/photo.jpg", "in/a b/photo.jpg"},
        {"quotes and backslashes alone", "C:\\in\\\"x\".jpg", "C:\\in\\\"x\".jpg"},
        {"bytes of other characters", "in/\xE8\xA1\xA8\x5C.jpg", "in/\xE8\xA1\xA8\x5C.jpg"},
        {"newline", "in/a\nb.jpg", "\"in/a\\nb.jpg\""},
        {"escape sequence", "in/\x1B[31mred.jpg", "\"in/\\033[31mred.jpg\""},
        {"tab, return, delete", "a\tb\rc\x7F", "\"a\\tb\\rc\\177\""},
        {"quote and backslash beside a control byte", "C:\\a\"\n", "\"C:\\\\a\\\"\\n\""},
        {"empty", "", ""},
    };
    std::vector<QuotedName> names(std::begin(kShared), std::end(kShared));
    // The range takes begin and end from two separate calls, so EncodingQuotedNames has to return
    // the same container both times; a fresh copy per call would make the two iterators unrelated.
    names.insert(names.end(), EncodingQuotedNames().begin(), EncodingQuotedNames().end());
    for (const QuotedName& name : names) {
        SCOPED_TRACE(name.label);
        EXPECT_EQ(QuotedForLine(name.text.c_str()), name.shown);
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
                // The expected length is built up character by character. With two-byte samples
                // the sizes are 1, 2, 2, 1, and a limit of 4 keeps 1 + 2 = 3 bytes, because the
                // next character would reach 5.
                size_t kept = 0;
                for (const std::string& character : characters) {
                    if (kept + character.size() > limit) break;
                    kept += character.size();
                }
                EXPECT_EQ(WholeCharacterBytes(text.c_str(), limit), kept);
                // The size passed below is limit + 1, which may not exceed these 16 bytes: a pair
                // of samples may take 13 bytes at most beside the two letters and the terminator.
                char copy[16];
                CopyText(copy, limit + 1, text.c_str());
                EXPECT_EQ(std::string(copy), text.substr(0, kept));
            }
        }
    }
}

TEST(ToUtf8, TheBuildsNamesAsUtf8OrTheirBytesWhenTheyAreNoText) {
    const struct {
        const char* label;
        std::string text;
        std::string utf8;
        bool converted;
    } kCases[] = {
        {"ASCII", "in/a.jpg", "in/a.jpg", true},
        {"a Japanese name", SampleJapanesePicture().fileName, "\xE5\xA4\x8F.jpg", true},
        {"a byte that is no character", "x\xFF.jpg", "x\xFF.jpg", false},
        {"empty", "", "", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        std::string utf8;
        // A false result still fills the output, here with the unchanged bytes, so the text is
        // checked in either case.
        EXPECT_EQ(ToUtf8(c.text.c_str(), &utf8), c.converted);
        EXPECT_EQ(utf8, c.utf8);
    }
}

TEST(CaseFoldKey, NamesThatDifferInLetterCaseOnlyShareAKey) {
    std::vector<CaseTwins> cases = {
        {"ASCII", "photo", "PHOTO", true},
        {"mixed case and digits", "Img_0042", "iMG_0042", true},
        {"another name", "photo", "photos", false},
        {"a byte that is no character beside a letter", "a\xFF", "A\xFF", true},
        {"stray bytes are not characters", "\xFF\xFE", "\xFE\xFF", false},
    };
    cases.insert(cases.end(), EncodingCaseTwins().begin(), EncodingCaseTwins().end());
    for (const CaseTwins& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CaseFoldKey(c.a.c_str()) == CaseFoldKey(c.b.c_str()), c.oneName);
    }
}

}  // namespace
