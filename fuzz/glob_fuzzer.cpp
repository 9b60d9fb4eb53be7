// Shell wildcards on arbitrary patterns and names: the input is split at
// its first zero byte into a pattern and a name. Where the pattern holds
// only '*', '?' and plain characters, the answer must be fnmatch(3)'s with
// FNM_PATHNAME; any name matches itself escaped, and an excluded walk asks
// every name of a long path, so a match must stay linear in the name for a
// pattern of fixed length (libFuzzer's -timeout catches one that is not).
#include <fnmatch.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/glob.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

// Beyond this many stars glibc's fnmatch itself takes exponential time.
constexpr size_t kMostStarsForFnmatch = 3;
constexpr size_t kMostBytes = 4096;

bool PlainWildcards(const std::string& pattern) {
    size_t stars = 0;
    for (const char c : pattern) {
        if (c == '[' || c == '\\') return false;
        if (c == '*') ++stars;
    }
    return stars <= kMostStarsForFnmatch;
}

std::string Escaped(const std::string& name) {
    std::string pattern;
    for (const char c : name) {
        pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size < kMostBytes ? size : kMostBytes);
    const size_t split = input.find('\0');
    const std::string pattern = input.substr(0, split);
    std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
    name = name.substr(0, name.find('\0'));

    const bool matches = MatchesGlob(pattern.c_str(), name.c_str());
    if (PlainWildcards(pattern)) {
        Check(matches == (fnmatch(pattern.c_str(), name.c_str(), FNM_PATHNAME) == 0));
    }
    Check(MatchesGlob(Escaped(name).c_str(), name.c_str()));
    Check(MatchesGlob(name.c_str(), name.c_str()) || name.find_first_of("*?[\\") != std::string::npos);
    // A '*' of its own takes exactly one part of a path.
    Check(MatchesGlob("*", name.c_str()) == (name.find('/') == std::string::npos));
    return 0;
}
