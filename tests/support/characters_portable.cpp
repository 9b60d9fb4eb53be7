/*
 * Holds the UTF-8 test data declared in characters.h. Each function returns a reference to a local
 * static, so its list is built on the first call, shared by later callers and never changed. A
 * byte escape is split from the next literal wherever the following character is a hex digit,
 * since "\x9B31" would be read as one escape.
 */
#include "tests/support/characters.h"

const std::vector<std::string>& SampleCharacters() {
    static const std::vector<std::string> characters = {
        "\xC3\xA9",          // e with acute
        "\xE8\xA1\xA8",      // a kanji
        "\xF0\x9F\x93\xB7",  // a camera
        "\x80",              // a stray continuation byte: no character, cut as one of its own
    };
    return characters;
}

const JapanesePicture& SampleJapanesePicture() {
    // Folder, '/' and file name joined must give the bytes of kJapanesePictureUtf8, so change them
    // together.
    static const JapanesePicture picture = {"\xE5\x86\x99\xE7\x9C\x9F/\xE8\xA1\xA8", "\xE5\xA4\x8F.jpg"};
    return picture;
}

const std::vector<QuotedName>& EncodingQuotedNames() {
    // A name with nothing to escape is expected back as it is, without quotes. Otherwise the whole
    // name is quoted and only the offending bytes turn octal: C2 9B becomes \302\233.
    static const std::vector<QuotedName> names = {
        {"the one-character CSI", "in/a\xC2\x9B" "31mred.jpg", "\"in/a\\302\\23331mred.jpg\""},
        {"first and last C1 control", "\xC2\x80 \xC2\x9F", "\"\\302\\200 \\302\\237\""},
        {"no-break space, just past the C1 controls", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"characters of every length beside a control byte", "\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x93\xB7\n",
         "\"\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x93\xB7\\n\""},
        {"last code points before the surrogates and of all", "\xED\x9F\xBF\xF4\x8F\xBF\xBF",
         "\xED\x9F\xBF\xF4\x8F\xBF\xBF"},
        {"stray continuation byte", "a\x80" "b", "\"a\\200b\""},
        {"bytes that start nothing", "\xC1\xF5\xFF", "\"\\301\\365\\377\""},
        {"overlong slash in two bytes", "\xC0\xAF", "\"\\300\\257\""},
        {"overlong in three bytes", "\xE0\x9F\xBF", "\"\\340\\237\\277\""},
        {"overlong in four bytes", "\xF0\x8F\xBF\xBF", "\"\\360\\217\\277\\277\""},
        {"surrogate", "\xED\xA0\x80", "\"\\355\\240\\200\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\364\\220\\200\\200\""},
        {"cut short at the end", "a\xE8\xA1", "\"a\\350\\241\""},
        {"cut short before a letter", "\xF0\x9F\x93" "b", "\"\\360\\237\\223b\""},
    };
    return names;
}

const std::vector<CaseTwins>& EncodingCaseTwins() {
    // The sharp s pair is seven bytes on both sides, so equal length must not pass for equal
    // names.
    static const std::vector<CaseTwins> twins = {
        {"accented letters", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},
        {"Greek", "\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92", true},
        {"sharp s has no single upper case", "stra\xC3\x9F" "e", "STRASSE", false},
        {"e and e with an accent", "e", "\xC3\xA9", false},
    };
    return twins;
}
