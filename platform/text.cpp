#include "platform/text.h"

#include <cstdint>
#include <cstring>

#include "platform/paths.h"

namespace {

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The escapes that C and git give a letter; every other control byte is
// written in octal.
struct NamedEscape {
    char byte;
    char letter;
};
constexpr NamedEscape kNamedEscapes[] = {
    {'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\v', 'v'}, {'\f', 'f'}, {'\r', 'r'}, {'"', '"'}, {'\\', '\\'},
};

void AppendEscaped(std::string* out, unsigned char byte) {
    for (const NamedEscape& escape : kNamedEscapes) {
        if (static_cast<unsigned char>(escape.byte) == byte) {
            *out += '\\';
            *out += escape.letter;
            return;
        }
    }
    if (!IsControlByte(byte)) {
        *out += static_cast<char>(byte);
        return;
    }
    const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                          static_cast<char>('0' + (byte & 7))};
    out->append(octal, sizeof octal);
}

}  // namespace

std::string QuotedForLine(const char* text) {
    const size_t length = std::strlen(text);
    bool plain = true;
    for (size_t i = 0; i < length && plain; ++i) plain = !IsControlByte(static_cast<unsigned char>(text[i]));
    if (plain) return text;
    std::string quoted = "\"";
    for (size_t i = 0; i < length; ++i) AppendEscaped(&quoted, static_cast<unsigned char>(text[i]));
    quoted += '"';
    return quoted;
}

std::string PortablePathText(const char* relativePath) {
    std::string path = relativePath;
    ToPortableSeparators(path.data());
    return Utf8FromNative(path.c_str());
}

size_t Utf8SequenceBytes(unsigned char lead) {
    // 110xxxxx, 1110xxxx and 11110xxx lead 2, 3 and 4 bytes.
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

bool IsUtf8(const std::string& text) {
    // The smallest value of a character of 2, 3 and 4 bytes: anything below
    // is an overlong form.
    constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t bytes = Utf8SequenceBytes(lead);
        if (bytes == 1) {
            if (lead >= 0x80) return false;
            ++at;
            continue;
        }
        if (at + bytes > text.size()) return false;
        uint32_t value = lead & (0x7Fu >> bytes);
        for (size_t i = 1; i < bytes; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        if (value < kSmallest[bytes] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        at += bytes;
    }
    return true;
}

size_t CellsOf(const char* text) {
    size_t cells = 0;
    for (size_t at = 0; text[at] != '\0';) {
        const CharacterSize size = CharacterSizeAt(text + at);
        cells += size.cells;
        at += size.bytes;
    }
    return cells;
}

size_t TailStartWithin(const char* text, size_t cells) {
    // Only a walk from the start tells where characters begin (code page
    // 932); the tail begins at the first character from which the rest fits.
    size_t rest = CellsOf(text);
    size_t at = 0;
    while (rest > cells && text[at] != '\0') {
        const CharacterSize size = CharacterSizeAt(text + at);
        rest -= size.cells;
        at += size.bytes;
    }
    return at;
}
