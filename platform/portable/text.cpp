// Characters of UTF-8, the portable build's texts: continuation bytes
// (10xxxxxx) never start a character, and a character has at most three.
#include "platform/text.h"

#include <cstring>

size_t WholeCharacterBytes(const char* text, size_t limit) {
    constexpr size_t kMaxContinuationBytes = 3;
    const size_t length = strnlen(text, limit + 1);
    if (length <= limit) return length;
    size_t at = limit;
    // text[limit] is the first byte cut off: step back to its character's start.
    for (size_t stepped = 0; stepped < kMaxContinuationBytes && at > 0; ++stepped) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return at;
        --at;
    }
    return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 ? at : limit;
}

std::string Utf8FromNative(const char* text) { return text; }

CharacterSize CharacterSizeAt(const char* text) {
    // A byte that leads nothing, or a character cut short, is shown alone.
    const size_t bytes = Utf8SequenceBytes(static_cast<unsigned char>(text[0]));
    for (size_t i = 1; i < bytes; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return CharacterSize{};
    }
    return CharacterSize{bytes, bytes == 1 ? 1u : 2u};
}
