// Characters of the ANSI code page: a lead byte and the byte after it are
// one character (in code page 932 that second byte may be 0x5C, a
// backslash's). Only a walk from the start tells lead bytes from second ones.
#include "platform/text.h"

#include <windows.h>

size_t WholeCharacterBytes(const char* text, size_t limit) {
    size_t at = 0;
    while (text[at] != '\0') {
        const size_t width = IsDBCSLeadByte(static_cast<BYTE>(text[at])) && text[at + 1] != '\0' ? 2 : 1;
        if (at + width > limit) break;
        at += width;
    }
    return at;
}
