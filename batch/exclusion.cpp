#include "batch/exclusion.h"

#include <cstring>

#include "platform/glob.h"
#include "platform/paths.h"

namespace {

// The last part of a path on '/'.
const char* NameOf(const std::string& portablePath) {
    const size_t slash = portablePath.rfind('/');
    return portablePath.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

bool MatchesPattern(const std::string& pattern, const std::string& portablePath, bool isFolder) {
    const bool foldersOnly = !pattern.empty() && pattern.back() == '/';
    if (foldersOnly && !isFolder) return false;
    std::string body = foldersOnly ? pattern.substr(0, pattern.size() - 1) : pattern;
    if (body.find('/') == std::string::npos) {
        return MatchesGlob(body.c_str(), NameOf(portablePath));
    }
    if (body[0] == '/') body.erase(0, 1);
    return MatchesGlob(body.c_str(), portablePath.c_str());
}

}  // namespace

bool IsExcludedEntry(const ExcludePatterns& patterns, const char* relativePath, bool isFolder) {
    if (patterns.empty()) return false;
    std::string portablePath = relativePath;
    ToPortableSeparators(&portablePath[0]);
    for (const std::string& pattern : patterns) {
        if (MatchesPattern(pattern, portablePath, isFolder)) return true;
    }
    return false;
}

bool IsExcludedPath(const ExcludePatterns& patterns, const char* relativePath) {
    const std::string path = relativePath;
    for (size_t at = path.find(kPathSeparator); at != std::string::npos; at = path.find(kPathSeparator, at + 1)) {
        if (at > 0 && IsExcludedEntry(patterns, path.substr(0, at).c_str(), true)) return true;
    }
    return IsExcludedEntry(patterns, relativePath, false);
}
