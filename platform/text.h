// Texts for every layer: bounded copying into fixed buffers, and names made
// safe for a line of output. A text that does not fit is cut behind its last
// whole character, never written past the buffer and never split inside a
// character (a double-byte character of the ANSI code page in the window
// build, a UTF-8 sequence elsewhere). Each backend says what a character of
// its encoding is; what is done with characters is the same in both builds.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// The code point given to bytes that are no character of the build's
// encoding (a stray byte, an overlong, surrogate or cut UTF-8 sequence, a
// lead byte without its second byte): none that Unicode has.
constexpr char32_t kNotACharacter = 0xFFFFFFFF;

// One character as a text holds it: its bytes and its Unicode code point.
// A byte that is no character stands alone: one byte, kNotACharacter.
struct TextCharacter {
    size_t bytes = 1;
    char32_t codePoint = kNotACharacter;
};

// The character that text begins with; text is not empty. Reads nothing
// past text's terminating zero.
TextCharacter ReadCharacter(const char* text);

// The character that a UTF-8 text begins with, as ReadCharacter reads one:
// the portable build's texts are UTF-8, and so are the Windows build's where
// the process's ANSI code page is UTF-8 (tilemint-cli.exe asks for it).
TextCharacter ReadUtf8Character(const char* text);

// The upper case of one character by its simple mapping, as a file system
// that ignores letter case compares names: the window build by the system's
// own table, elsewhere by the C library's table for UTF-8 (exFAT's table is
// Unicode's simple mapping too). A character without one is itself.
char32_t UpperCaseOf(char32_t codePoint);

// The key under which name is one name on a file system that ignores letter
// case: two names that such a system takes for one file give one key
// (photo.jpg, PHOTO.jpg). A key to compare, not a name to use.
std::string CaseFoldKey(const char* name);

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

// text as it is when every character is one of the encoding and none is a
// control character (C0, DEL or C1: U+0000-U+001F, U+007F-U+009F);
// otherwise in double quotes with C escapes, as git quotes a path: \a \b \t
// \n \v \f \r \" \\ and, for each byte of any other control character and
// of bytes that are no character, three octal digits (\033, \302\233). So a
// name can neither break a line of output into two nor send the terminal an
// escape sequence (ESC [, or the one-character CSI U+009B). Every other
// character keeps its bytes whole, so no second byte of a double-byte
// character is taken for a backslash.
std::string QuotedForLine(const char* text);

// text in UTF-8, as other systems read it, into utf8: the portable build's
// names are UTF-8 already; the window build converts them from the ANSI code
// page. False, with the bytes copied as they are, when text holds bytes that
// are no character of the build's encoding.
bool ToUtf8(const char* text, std::string* utf8);

// A UTF-8 text (a name that another program wrote) in the build's encoding,
// into text: as it is where that is UTF-8; converted to the ANSI code page
// in the Windows build where that is another, and false, with text empty,
// when the code page lacks one of its characters. Bytes that are no UTF-8
// are taken as the encoding's own and copied as they are.
bool FromUtf8(const std::string& utf8, std::string* text);

// A path relative to a root as every build writes it for other programs:
// '/' between its parts, in UTF-8 as ToUtf8 gives it (and false as it does).
bool ToPortablePathText(const char* relativePath, std::string* text);

// The cells a terminal gives text at the most: a character of one byte
// takes one, any longer one two (as a double-byte character of code page 932
// does; a UTF-8 one of two to four bytes takes one or two).
size_t CellsOf(const char* text);

// Where the longest tail of text that takes at most cells begins, at a
// whole character.
size_t TailStartWithin(const char* text, size_t cells);
