#include "platform/path_join.h"

#include <cstring>

#include "platform/paths.h"

namespace {

bool EndsWithSeparator(const char* path, size_t length) { return length > 0 && path[length - 1] == kPathSeparator; }

}  // namespace

bool JoinPathText(char* dest, size_t destSize, const char* a, const char* b) {
    const size_t aLength = strlen(a);
    const size_t bLength = strlen(b);
    const size_t separator = aLength > 0 && bLength > 0 && !EndsWithSeparator(a, aLength) ? 1 : 0;
    if (aLength + separator + bLength >= destSize) {
        if (destSize > 0) dest[0] = '\0';
        return false;
    }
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
    if (EndsWithSeparator(root, rootLength)) return rest;
    return *rest == kPathSeparator ? rest + 1 : path;
}
