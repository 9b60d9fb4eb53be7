// Characters of UTF-8, the portable build's texts, as platform/utf8.cpp
// reads them.
#include "platform/text.h"

#include <locale.h>
#include <wctype.h>

TextCharacter ReadCharacter(const char* text) { return ReadUtf8Character(text); }

bool ToUtf8(const char* text, std::string* utf8) {
    *utf8 = text;
    for (const char* at = text; *at != '\0';) {
        const TextCharacter character = ReadCharacter(at);
        if (character.codePoint == kNotACharacter) return false;
        at += character.bytes;
    }
    return true;
}

bool FromUtf8(const std::string& utf8, std::string* text) {
    *text = utf8;  // the build's own encoding, or a name's bytes as they are
    return true;
}

char32_t UpperCaseOf(char32_t codePoint) {
    // C.UTF-8 knows every letter whatever the user's locale; without it
    // (a C library that lacks it) the letters of ASCII still fold.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 == static_cast<locale_t>(0)) return codePoint < 0x80 ? static_cast<char32_t>(towupper(codePoint)) : codePoint;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(codePoint), utf8));
}
