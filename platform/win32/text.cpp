// Characters of the ANSI code page: a lead byte and the byte after it are
// one character (in code page 932 that second byte may be 0x5C, a
// backslash's, and its lead bytes 0x81-0x9F are no C1 controls). The
// system's own conversion says which bytes are characters and which Unicode
// character each is.
#include "platform/text.h"

#include <windows.h>

TextCharacter ReadCharacter(const char* text) {
    const int width = IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] != '\0' ? 2 : 1;
    wchar_t wide[2] = {};
    // A lead byte whose next byte is no second byte (a line end, say) is no
    // character; the next byte is then read on its own.
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, width, wide, 2) != 1) return {};
    return {static_cast<size_t>(width), static_cast<char32_t>(wide[0])};
}
