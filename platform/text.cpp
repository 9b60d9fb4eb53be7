#include "platform/text.h"

#include "platform/paths.h"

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

bool ToPortablePathText(const char* relativePath, std::string* text) {
    std::string path = relativePath;
    ToPortableSeparators(path.data());
    return ToUtf8(path.c_str(), text);
}

namespace {

size_t CellsOfCharacter(TextCharacter character) { return character.bytes == 1 ? 1 : 2; }

}  // namespace

size_t CellsOf(const char* text) {
    size_t cells = 0;
    for (const char* at = text; *at != '\0';) {
        const TextCharacter character = ReadCharacter(at);
        cells += CellsOfCharacter(character);
        at += character.bytes;
    }
    return cells;
}

size_t TailStartWithin(const char* text, size_t cells) {
    // Only a walk from the start tells where characters begin; the tail
    // begins at the first character from which the rest fits.
    size_t rest = CellsOf(text);
    size_t at = 0;
    while (rest > cells && text[at] != '\0') {
        const TextCharacter character = ReadCharacter(text + at);
        rest -= CellsOfCharacter(character);
        at += character.bytes;
    }
    return at;
}

std::string CaseFoldKey(const char* name) {
    std::string key;
    for (const char* at = name; *at != '\0';) {
        const TextCharacter character = ReadCharacter(at);
        // A character as four bytes, the first 0 (no code point reaches
        // 2^24); a stray byte as itself, never 0: no two keys of different
        // names run together.
        if (character.codePoint == kNotACharacter) {
            key.append(at, 1);
        } else {
            const char32_t upper = UpperCaseOf(character.codePoint);
            for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>((upper >> shift) & 0xFF);
        }
        at += character.bytes;
    }
    return key;
}
