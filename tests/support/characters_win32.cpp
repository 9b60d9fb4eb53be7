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
