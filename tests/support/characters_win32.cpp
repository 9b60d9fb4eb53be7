/*
 * Holds the code page 932 test data declared in characters.h, where a character's second byte may
 * equal an ASCII one such as the backslash. Each function returns a local static list, built on
 * the first call and then shared.
 */
#include "tests/support/characters.h"

const std::vector<std::string>& SampleCharacters() {
    static const std::vector<std::string> characters = {
        "\x95\x5C",  // a kanji whose second byte is a backslash's
        "\x83\x5C",  // a katakana, likewise
        "\x88\x9F",  // a kanji whose second byte could also lead
        "\xB6",      // a half-width katakana: one byte from the upper half
    };
    return characters;
}

const JapanesePicture& SampleJapanesePicture() {
    static const JapanesePicture picture = {"\x8E\xCA\x90\x5E/\x95\x5C", "\x89\xC4.jpg"};
    return picture;
}

const std::vector<QuotedName>& EncodingQuotedNames() {
    // In the first row the 0x5C after 0x95 or 0x83 belongs to its character and stays single,
    // while the backslash standing alone is doubled. A line end or a quote cannot be a second
    // byte, so the lead byte before it is escaped by itself: 0x95 gives \225.
    static const std::vector<QuotedName> names = {
        {"second bytes 0x5C beside a control byte", "\x95\x5C\\\x83\x5C\n", "\"\x95\x5C\\\\\x83\x5C\\n\""},
        {"lead bytes 0x81-0x9F, which are no C1 controls", "\x81\x40\x9B\x40\x9F\xFC", "\x81\x40\x9B\x40\x9F\xFC"},
        {"half-width katakana beside a control byte", "\xB6\t", "\"\xB6\\t\""},
        {"lead byte without its second byte", "a\x95", "\"a\\225\""},
        {"lead byte before a line end", "\x95\n", "\"\\225\\n\""},
        {"lead byte before a quote", "\x95\"", "\"\\225\\\"\""},
        {"0x80, the C1 control U+0080", "\x80", "\"\\200\""},
        {"bytes that are no character", "\xA0\xFD\xFE\xFF", "\"\\240\\375\\376\\377\""},
    };
    return names;
}

const std::vector<CaseTwins>& EncodingCaseTwins() {
    // The first pair differs only in its second bytes, 0x81 against 0x60, so folding ASCII letters
    // byte by byte would not match them.
    static const std::vector<CaseTwins> twins = {
        {"full-width letters", "\x82\x81\x82\x82", "\x82\x60\x82\x61", true},
        {"Greek", "\x83\xBF", "\x83\x9F", true},
        {"full-width and half-width A", "\x82\x60", "A", false},
        {"hiragana and katakana", "\x82\xA0", "\x83\x41", false},
    };
    return twins;
}
