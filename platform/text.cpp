#include "platform/text.h"

namespace {

bool IsControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

bool IsShownAsItIs(TextCharacter character) {
    return character.codePoint != kNotACharacter && !IsControl(character.codePoint);
}

// The escapes that C and git give a letter; the bytes of every other control
// character, and bytes that are no character, are written in octal.
struct NamedEscape {
    char32_t codePoint;
    char letter;
};
constexpr NamedEscape kNamedEscapes[] = {
    {'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\v', 'v'}, {'\f', 'f'}, {'\r', 'r'}, {'"', '"'}, {'\\', '\\'},
};

void AppendOctal(std::string* out, unsigned char byte) {
    const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                          static_cast<char>('0' + (byte & 7))};
    out->append(octal, sizeof octal);
}

void AppendEscaped(std::string* out, const char* bytes, TextCharacter character) {
    for (const NamedEscape& escape : kNamedEscapes) {
        if (escape.codePoint == character.codePoint) {
            *out += '\\';
            *out += escape.letter;
            return;
        }
    }
    if (IsShownAsItIs(character)) {
        out->append(bytes, character.bytes);
        return;
    }
    for (size_t i = 0; i < character.bytes; ++i) AppendOctal(out, static_cast<unsigned char>(bytes[i]));
}

}  // namespace

size_t WholeCharacterBytes(const char* text, size_t limit) {
    // Only a walk from the start tells where characters begin: a second byte
    // of code page 932 may look like a first one, or like ASCII.
    size_t at = 0;
    while (text[at] != '\0') {
        const size_t width = ReadCharacter(text + at).bytes;
        if (at + width > limit) break;
        at += width;
    }
    return at;
}

std::string QuotedForLine(const char* text) {
    bool plain = true;
    for (const char* at = text; *at != '\0' && plain;) {
        const TextCharacter character = ReadCharacter(at);
        plain = IsShownAsItIs(character);
        at += character.bytes;
    }
    if (plain) return text;
    std::string quoted = "\"";
    for (const char* at = text; *at != '\0';) {
        const TextCharacter character = ReadCharacter(at);
        AppendEscaped(&quoted, at, character);
        at += character.bytes;
    }
    quoted += '"';
    return quoted;
}
