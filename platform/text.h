// Bounded copying of zero-terminated texts into fixed buffers, for every
// layer: a text that does not fit is cut, never written past the buffer.
#pragma once

#include <cstddef>
#include <cstdio>

inline void CopyText(char* dest, size_t destSize, const char* source) {
    if (destSize == 0) return;
    std::snprintf(dest, destSize, "%s", source);
}
