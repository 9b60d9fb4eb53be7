/*
 * Joins two path texts in the caller's buffer and strips a root off again; the size check and the
 * join take the separator from one helper, so they agree.
 */
#include "platform/path_join.h"

#include <cstring>

#include "platform/paths.h"

namespace {

size_t SeparatorBetween(const char* a, const char* b) { return a[0] != '\0' && b[0] != '\0' && !EndsWithSeparator(a) ? 1 : 0; }

}  // namespace

size_t JoinedPathSize(const char* a, const char* b) { return strlen(a) + SeparatorBetween(a, b) + strlen(b) + 1; }

const char* NameToAppend(const char* name) {
    while (*name == kPathSeparator) ++name;
    return name;
}

bool JoinPathText(char* dest, size_t destSize, const char* a, const char* b) {
    if (JoinedPathSize(a, b) > destSize) {
        if (destSize > 0) dest[0] = '\0';
        return false;
    }
    // Lengths and separator are settled before any byte moves: when dest is a or b, the moves
    // overwrite what they are read from.
    const size_t aLength = strlen(a);
    const size_t bLength = strlen(b);
    const size_t separator = SeparatorBetween(a, b);
    // b first, behind where a and the separator go, so that dest may be
    // either part: a's own bytes are not moved.
    memmove(dest + aLength + separator, b, bLength + 1);
    memmove(dest, a, aLength);
    if (separator != 0) dest[aLength] = kPathSeparator;
    return true;
}

const char* PathInsideRoot(const char* root, const char* path) {
    const size_t rootLength = strlen(root);
    if (rootLength == 0 || strncmp(path, root, rootLength) != 0) return path;
    const char* rest = path + rootLength;
    if (*rest == '\0') return rest;
    if (EndsWithSeparator(root)) return rest;
    // With '/' as separator, root "a/b" leaves "c" of "a/b/c", while "a/bc" only shares its
    // letters and comes back whole.
    return *rest == kPathSeparator ? rest + 1 : path;
}
