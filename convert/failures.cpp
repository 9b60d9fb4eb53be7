#include "convert/failures.h"

#include <cstring>

#include "platform/paths.h"
#include "platform/text.h"

std::string FormatFailureLine(const FailureRecord& record) {
    const ReasonEntry& entry = ReasonOf(record.reason);
    std::string line;
    if (*record.shownPath != '\0') {
        line = QuotedForLine(record.shownPath);
        line += ": ";
    }
    line += entry.english;
    if (*record.detail != '\0') {
        line += entry.detailJoin;
        line += QuotedForLine(record.detail);
    }
    return line;
}

const char* PathInsideRoot(const char* root, const char* path) {
    const size_t rootLength = strlen(root);
    if (rootLength == 0 || strncmp(path, root, rootLength) != 0) return path;
    const char* rest = path + rootLength;
    if (*rest == '\0') return rest;
    if (root[rootLength - 1] == kPathSeparator) return rest;
    return *rest == kPathSeparator ? rest + 1 : path;
}
