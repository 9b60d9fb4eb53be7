#include "platform/text.h"

#include <cstring>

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
