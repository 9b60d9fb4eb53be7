// Texts for every layer: bounded copying into fixed buffers (a text that does
// not fit is cut, never written past the buffer), and names made safe for a
// line of output.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

inline void CopyText(char* dest, size_t destSize, const char* source) {
    if (destSize == 0) return;
    std::snprintf(dest, destSize, "%s", source);
}

// text as it is when it holds no control byte (below 0x20, or 0x7F);
// otherwise in double quotes with C escapes (\n, \t, \033, \", \\), as git
// quotes a path, so that a name can neither break a line of output into two
// nor send the terminal an escape sequence. Bytes from 0x80 on (the second
// half of CP932 or UTF-8 characters) stay as they are.
std::string QuotedForLine(const char* text);
