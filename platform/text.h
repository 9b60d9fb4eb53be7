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

// text in UTF-8, as other systems read it: the portable build's names are
// UTF-8 already and stay as they are (bytes that are not UTF-8 too); the
// window build converts them from the ANSI code page, keeping the bytes as
// they are where the conversion fails.
std::string Utf8FromNative(const char* text);

// A path relative to a root as every build writes it for other programs:
// UTF-8 with '/' between its parts.
std::string PortablePathText(const char* relativePath);

// The bytes of the UTF-8 character that lead begins: 2 to 4, or 1 for a
// byte that begins no longer one.
size_t Utf8SequenceBytes(unsigned char lead);

// True when text is well-formed UTF-8: no stray or missing continuation
// byte, no overlong form, no surrogate, nothing beyond U+10FFFF.
bool IsUtf8(const std::string& text);

// One character as a terminal shows it: its bytes, and the cells it takes
// at the most (a UTF-8 character of two bytes or more counts two, which no
// character exceeds; in code page 932 a byte is a cell).
struct CharacterSize {
    size_t bytes = 1;
    size_t cells = 1;
};
CharacterSize CharacterSizeAt(const char* text);

// The cells text takes at the most, and where its longest tail that takes at
// most cells begins, at a whole character.
size_t CellsOf(const char* text);
size_t TailStartWithin(const char* text, size_t cells);
