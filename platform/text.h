// Bounded copying of zero-terminated texts into fixed buffers, for every
// layer: a text that does not fit is cut behind its last whole character,
// never written past the buffer and never split inside a character (a
// double-byte character of the ANSI code page in the window build, a UTF-8
// sequence elsewhere).
#pragma once

#include <cstddef>
#include <cstring>

// The bytes of the longest start of text, at most limit of them, that ends
// between two characters.
size_t WholeCharacterBytes(const char* text, size_t limit);

inline void CopyText(char* dest, size_t destSize, const char* source) {
    if (destSize == 0) return;
    size_t length = std::strlen(source);
    if (length >= destSize) length = WholeCharacterBytes(source, destSize - 1);
    std::memmove(dest, source, length);
    dest[length] = '\0';
}
