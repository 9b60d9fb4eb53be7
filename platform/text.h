// Texts for every layer: bounded copying into fixed buffers, and names made
// safe for a line of output. A text that does not fit is cut behind its last
// whole character, never written past the buffer and never split inside a
// character (a double-byte character of the ANSI code page in the window
// build, a UTF-8 sequence elsewhere).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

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

// text as it is when it holds no control byte (below 0x20, or 0x7F);
// otherwise in double quotes with C escapes (\n, \t, \033, \", \\), as git
// quotes a path, so that a name can neither break a line of output into two
// nor send the terminal an escape sequence. Bytes from 0x80 on (the second
// half of CP932 or UTF-8 characters) stay as they are.
std::string QuotedForLine(const char* text);
