#include "batch/exclusion.h"

#include <cstring>
#include <vector>

#include "platform/glob.h"
#include "platform/paths.h"

namespace {

// The last part of a path on '/'.
const char* NameOf(const std::string& portablePath) {
    const size_t slash = portablePath.rfind('/');
    return portablePath.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// The parts of a path or a pattern between its '/'s, empty ones among them.
std::vector<std::string> PartsOf(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', start)) {
        parts.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

const char* const kAnyFolders = "**";

// A pattern's parts against a path's, each part a glob but "**", which takes
// any number of parts. As the glob's '*': on a mismatch the last "**" takes
// one part more, and an earlier one is never tried again, so a match takes
// at most parts times parts steps.
bool MatchesParts(const std::vector<std::string>& pattern, const std::vector<std::string>& path) {
    size_t p = 0;
    size_t t = 0;
    size_t starPattern = pattern.size();  // none yet
    size_t starPath = 0;
    while (t < path.size()) {
        if (p < pattern.size() && pattern[p] == kAnyFolders) {
            starPattern = p++;
            starPath = t;
        } else if (p < pattern.size() && MatchesGlob(pattern[p].c_str(), path[t].c_str())) {
            ++p;
            ++t;
        } else if (starPattern < pattern.size()) {
            p = starPattern + 1;
            t = ++starPath;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == kAnyFolders) ++p;
    return p == pattern.size();
}

// The parts of a path's pattern (its leading '/' gone): a "**" at its end is
// everything below, not the folder itself, so it takes one part at least.
std::vector<std::string> PathPatternParts(const std::string& body) {
    std::vector<std::string> parts = PartsOf(body[0] == '/' ? body.substr(1) : body);
    if (parts.back() == kAnyFolders) parts.insert(parts.end() - 1, "*");
    return parts;
}

bool MatchesPattern(const std::string& pattern, const std::string& portablePath, bool isFolder) {
    const bool foldersOnly = !pattern.empty() && pattern.back() == '/';
    if (foldersOnly && !isFolder) return false;
    const std::string body = foldersOnly ? pattern.substr(0, pattern.size() - 1) : pattern;
    if (body.find('/') == std::string::npos) {
        return MatchesGlob(body.c_str(), NameOf(portablePath));
    }
    return MatchesParts(PathPatternParts(body), PartsOf(portablePath));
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

const char* WhyPatternNeverMatches(const std::string& pattern) {
    // The '/'s that say relative to the root and folders only are no parts.
    const size_t first = !pattern.empty() && pattern[0] == '/' ? 1 : 0;
    const size_t last = pattern.size() > first && pattern.back() == '/' ? pattern.size() - 1 : pattern.size();
    if (last <= first) return "it names no file or folder";
    const std::string body = pattern.substr(first, last - first);
    for (const std::string& part : PartsOf(body)) {
        if (part.empty() || part == "." || part == "..") {
            return "paths relative to IN have no '.', '..' or empty parts";
        }
    }
    return nullptr;
}
