#include "tests/support/characters.h"

const std::vector<std::string>& SampleCharacters() {
    static const std::vector<std::string> characters = {
        "\xC3\xA9",          // e with acute
        "\xE8\xA1\xA8",      // a kanji
        "\xF0\x9F\x93\xB7",  // a camera
    };
    return characters;
}

const JapanesePicture& SampleJapanesePicture() {
    static const JapanesePicture picture = {"\xE5\x86\x99\xE7\x9C\x9F/\xE8\xA1\xA8", "\xE5\xA4\x8F.jpg"};
    return picture;
}
